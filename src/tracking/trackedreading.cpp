// SPDX-License-Identifier: MIT
#include "tracking/trackedreading.h"

TTrackStatus TTrackedReading::status() const
{
    // Tested before rejections because one reading can set both: a beacon's fifth refusal in a row
    // leaves rejectedNow at 1 and may also restart the filter, which reports Restarted.
    if (tracking && step.restarted)
        return TTrackStatus::Restarted;
    if (tracking && step.rejectedNow > 0)
        return TTrackStatus::Rejected;
    const bool positioned = tracking ? step.estimate.has_value() : placed.mm.has_value();
    // An estimate alone is not enough: a stopped or failed reading still carries the tracker's
    // standing one, and must come out as Timeout.
    return positioned && placed.reading.complete() ? TTrackStatus::Ok : TTrackStatus::Timeout;
}

std::optional<TFilteredColumns> filteredColumns(const TTrackedReading &reading)
{
    if (!reading.tracking || !reading.step.estimate)
        return std::nullopt;
    const TTrackEstimate &estimate = *reading.step.estimate;
    return TFilteredColumns{estimate.positionMm, estimate.velocityMmS, reading.rejectedTotal};
}

QByteArray positionLogLine(const QDateTime &time, const TTrackedReading &reading)
{
    const TPlacedReading &placed = reading.placed;
    const TReading &taken = placed.reading;
    return positionLogLine(time, taken.angleA, taken.angleB, placed.pixels, placed.mm,
                           {taken.replyMsA, taken.replyMsB}, filteredColumns(reading));
}
