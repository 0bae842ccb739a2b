// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/TPositionLog.h"
#include "positioning/readingfeed.h"
#include "tracking/tracker.h"

// How a reading went for those downstream of the tracker (the stream, the
// headless program's lines).
enum class TTrackStatus {
    Ok,        // a position, raw or filtered
    Timeout,   // no position: an angle missing, or the line failed
    Rejected,  // the tracker refused an angle of this reading
    Restarted, // the tracker started again from this reading
};

// One published reading with what the tracker made of it, when it runs.
struct TTrackedReading
{
    TPlacedReading placed;
    // The tracker ran on this reading.
    bool tracking = false;
    TTrackStep step;
    // Angles rejected since the tracker started.
    int rejectedTotal = 0;

    TTrackStatus status() const;
};

// The position log's filtered columns of the reading: nothing unless the
// tracker ran and has an estimate.
std::optional<TFilteredColumns> filteredColumns(const TTrackedReading &reading);
