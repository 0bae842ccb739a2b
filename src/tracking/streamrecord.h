// SPDX-License-Identifier: MIT
#pragma once

#include "tracking/trackedreading.h"

#include <QByteArray>
#include <QtGlobal>

// The stream's format version, the object's "v".
inline constexpr int StreamFormatVersion = 1;

// One reading as the stream hands it on: one JSON object on one line, ending
// in a newline. `timestampMs` is the moment the position describes and
// `sentMs` the moment of sending, both in milliseconds since the epoch.
// Fields: v, seq, timestamp, sent (seconds with milliseconds), x_mm, y_mm
// (filtered when the tracker ran, raw otherwise; null without a position),
// vx_mm_s, vy_mm_s, cov_xx, cov_xy, cov_yy (null without the tracker), raw
// {a, b, x_mm, y_mm, t_a_ms, t_b_ms} and status ("ok", "timeout",
// "rejected", "restarted").
QByteArray streamObject(const TTrackedReading &reading, quint64 seq, qint64 timestampMs,
                        qint64 sentMs);

// The moment a reading's position describes, on the reading's clock: the
// tracker's estimate when it ran, otherwise the middle of the two angles'
// moments (request time plus reply time), or the reading's end without them.
qint64 positionMomentTenths(const TTrackedReading &reading);

// The wall-clock moment the reading's position describes, in milliseconds
// since the epoch. Played, the recording's start plus that moment: the
// moment recorded, however fast the session plays. Live, for a reading
// that ended at `endedMs` on the wall clock: as long before it as
// positionMomentTenths() is before the reading's end.
qint64 positionTimestampMs(const TTrackedReading &reading, qint64 endedMs);

// The stream's "seq": 1 for the first object of a stream, and again for the
// first reading of another clock (a session played, the link opened again),
// so that a listener sees where a time line starts.
class TStreamSequence
{
public:
    quint64 next(const TReadingClock &clock);
    // The next object is the stream's first.
    void restart();
    // The last number given; 0 before the first.
    quint64 last() const { return m_last; }

private:
    quint64 m_last = 0;
    quint64 m_clockId = 0;
};
