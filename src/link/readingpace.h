// SPDX-License-Identifier: MIT
#pragma once

#include "link/readingclock.h"

#include <QString>
#include <QtGlobal>

#include <deque>
#include <optional>

// How long a reading waits for its replies under a reading period: at most
// two seconds, and a margin short of the period, so that an automatic
// reading on silent beacons is over before its next tick is due. At the
// classic period, the classic two seconds, with which silent beacons lose
// every other tick as they always did.
int readingDeadlineMs(int periodMs);

// How long the traffic's lines may wait before they are drawn, under a
// reading period. A short wait's lines come in with its display step, in
// the reading's one frame: drawn as they came, they cost a second frame a
// reading whenever the replies take longer than a frame. A long wait's lines
// are drawn as they come (`frameMs`), as the operator watches them.
int trafficBatchDelayMs(int periodMs, int frameMs);

// The readings achieved per second over the last few seconds, from the
// moments readings ended, in milliseconds on one monotonic clock of the
// caller's. The readings of one clock only: a reading of another (the link
// opened again, a session played) starts the rate again.
class TReadingRate
{
public:
    static constexpr qint64 WindowMs = 3000;

    // Forgets every reading: automatic reading starts again.
    void reset();
    void readingEnded(const TReadingClock &clock, qint64 atMs);
    // Nothing until two readings have ended since the reset; then the
    // readings of the last WindowMs over the time from the first of them to
    // `nowMs`, so that the rate falls when readings stop coming; 0 when
    // fewer than two are left in the window.
    std::optional<double> perSecond(qint64 nowMs);

private:
    void forgetBefore(qint64 nowMs);

    std::deque<qint64> m_endedMs;
    int m_sinceReset = 0;
    quint64 m_clockId = 0;
};

// "12,3 lectures/s": one decimal, with a comma.
QString readingRateText(double perSecond);
