// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/TPositionLog.h"
#include "positioning/readingfeed.h"
#include "tracking/tracker.h"

#include <QByteArray>

#include <optional>

class QDateTime;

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

// The position log's filtered columns: the tracker's estimate after the
// reading, when it ran and had one.
std::optional<TFilteredColumns> filteredColumns(const TTrackedReading &reading);

// The reading's line of the position log, written at `time`.
QByteArray positionLogLine(const QDateTime &time, const TTrackedReading &reading);
