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

// The moment a reading's position describes, on the traffic clock: the
// tracker's estimate when it ran, otherwise the middle of the two angles'
// moments (request time plus reply time), or the reading's end without them.
qint64 positionMomentTenths(const TTrackedReading &reading);

// The wall-clock moment the reading's position describes, in milliseconds
// since the epoch, for a reading that ended at `endedMs` on the wall clock:
// as long before it as positionMomentTenths() is before the reading's end.
qint64 positionTimestampMs(const TTrackedReading &reading, qint64 endedMs);
