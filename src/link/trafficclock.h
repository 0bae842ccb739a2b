// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// When the traffic with the beacons happened, in tenths of a millisecond on a
// monotonic clock: the reader times each reply by it. Live, every byte that
// passes the lines is stamped as it goes, and a recorded session keeps those
// same stamps; played back, the clock gives the recorded times again, so a
// reply takes as long on replay as it took when it came.
class TTrafficClock
{
public:
    virtual ~TTrafficClock() = default;
    // The time of the byte just handed to a line or taken from it.
    virtual qint64 lastByteTenths() = 0;
};
