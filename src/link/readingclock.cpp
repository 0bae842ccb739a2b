// SPDX-License-Identifier: MIT
#include "link/readingclock.h"

#include <QDateTime>

#include <atomic>

namespace {
// Each clock named once in the process's life; 0 is left to no clock.
quint64 nextClockId()
{
    static std::atomic<quint64> last{0};
    return ++last;
}
} // namespace

TReadingClock TReadingClock::live()
{
    return TReadingClock{nextClockId(), Kind::Live, std::nullopt};
}

TReadingClock TReadingClock::session(const QDateTime &start)
{
    std::optional<qint64> origin;
    if (start.isValid())
        origin = start.toMSecsSinceEpoch();
    return TReadingClock{nextClockId(), Kind::Session, origin};
}
