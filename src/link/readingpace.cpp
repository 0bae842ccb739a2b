// SPDX-License-Identifier: MIT
#include "link/readingpace.h"

#include "base/frenchdecimal.h"
#include "base/protocol.h"

#include <algorithm>

namespace {
// Away from the classic period, a reading's wait ends at least this much
// before the next tick is due. The tick restarts the timer before its reading
// sends the requests, and the reading's end and its display step run before
// the event loop can take the next tick: a wait as long as the period always
// loses that tick. A tenth of the period, never under a few milliseconds,
// covers that work without cutting the wait much.
constexpr int TickMarginDivisor = 10;
constexpr int SmallestTickMarginMs = 5;
} // namespace

int readingDeadlineMs(int periodMs)
{
    // The classic pace stays as the classic tool kept it.
    if (periodMs == protocol::ReadingPeriodMs)
        return protocol::ReadingDeadlineMs;
    const int margin = std::max(periodMs / TickMarginDivisor, SmallestTickMarginMs);
    return std::clamp(periodMs - margin, 1, protocol::ReadingDeadlineMs);
}

int trafficBatchDelayMs(int periodMs, int frameMs)
{
    // Below a tenth of a second, an operator cannot tell the lines of a
    // wait drawn at its end from lines drawn as they came.
    constexpr int LongestGatheredWaitMs = 100;
    const int deadline = readingDeadlineMs(periodMs);
    if (deadline > LongestGatheredWaitMs)
        return frameMs;
    return std::max(deadline + std::max(periodMs - deadline, 0) / 2, frameMs);
}

void TReadingRate::reset()
{
    m_endedMs.clear();
    m_sinceReset = 0;
}

void TReadingRate::readingEnded(const TReadingClock &clock, qint64 atMs)
{
    if (clock.id != m_clockId)
        reset();
    m_clockId = clock.id;
    m_endedMs.push_back(atMs);
    ++m_sinceReset;
    forgetBefore(atMs);
}

void TReadingRate::forgetBefore(qint64 nowMs)
{
    while (!m_endedMs.empty() && m_endedMs.front() <= nowMs - WindowMs)
        m_endedMs.pop_front();
}

std::optional<double> TReadingRate::perSecond(qint64 nowMs)
{
    if (m_sinceReset < 2)
        return std::nullopt;
    forgetBefore(nowMs);
    if (m_endedMs.size() < 2)
        return 0.0;
    // Two readings ending within the same millisecond count over one.
    const qint64 spanMs = std::max<qint64>(nowMs - m_endedMs.front(), 1);
    return double(m_endedMs.size() - 1) * 1000.0 / double(spanMs);
}

QString readingRateText(double perSecond)
{
    return QStringLiteral("%1 lectures/s").arg(frenchDecimal(perSecond, 1));
}
