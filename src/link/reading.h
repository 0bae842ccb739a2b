// SPDX-License-Identifier: MIT
#pragma once

#include "link/readingclock.h"

#include <QtGlobal>

#include <exception>
#include <optional>

// How a reading's wait ended.
enum class TReadingEnd {
    Replies,  // both end markers came
    Deadline, // the deadline passed first
    Stopped,  // a stop request ended it without a result
    Failed,   // a line failed under it: no result, and `failure` says why
};

// One position reading, whole: the two angles, each absent when that beacon
// sent none; how long each beacon took to answer, from its request handed
// to the line to its end marker read, absent when the end marker never
// came; how the wait ended; and when the reading started and ended, in
// tenths of a millisecond on the reading's clock.
struct TReading
{
    std::optional<quint8> angleA;
    std::optional<quint8> angleB;
    std::optional<double> replyMsA;
    std::optional<double> replyMsB;
    TReadingEnd end = TReadingEnd::Replies;
    std::exception_ptr failure;
    qint64 startedTenths = 0;
    qint64 endedTenths = 0;
    TReadingClock clock;
    // Read from a recorded session, not from the beacons: its clock is a
    // session's.
    bool played = false;

    // The reading ran to its end, so the target is shown or hidden from it.
    bool complete() const { return end == TReadingEnd::Replies || end == TReadingEnd::Deadline; }
};
