// SPDX-License-Identifier: MIT
#include "link/readingpace.h"

#include "base/protocol.h"

#include <algorithm>

int readingDeadlineMs(int periodMs)
{
    return std::min(periodMs, protocol::ReadingDeadlineMs);
}

void TReadingRate::reset()
{
    m_endedMs.clear();
    m_sinceReset = 0;
}

void TReadingRate::readingEnded(qint64 atMs)
{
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
    return QStringLiteral("%1 lectures/s")
        .arg(QString::number(perSecond, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
}
