// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <optional>

class QDateTime;

// The clock a reading's moments are counted on. Live, the traffic clock of
// the link as it was opened: a new clock each time the link opens. Played,
// the recording's own times from its start: a new clock each time a
// session plays. Moments of two clocks are never compared: whatever keeps
// time across readings starts again when the clock changes.
struct TReadingClock
{
    enum class Kind { Live, Session };

    // 0 names no clock: readings made by hand, all on one time line.
    quint64 id = 0;
    Kind kind = Kind::Live;
    // When the clock's moment 0 was on the wall clock, in milliseconds since
    // the epoch: a recording's start. Live, nothing: a live moment is carried
    // back from the wall clock now.
    std::optional<qint64> originMs;

    // The link's clock from its opening now.
    static TReadingClock live();
    // A playing of the recording that started at `start` (nothing known of
    // the wall clock when it is not valid).
    static TReadingClock session(const QDateTime &start);
};
