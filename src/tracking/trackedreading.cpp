// SPDX-License-Identifier: MIT
#include "tracking/trackedreading.h"

TTrackStatus TTrackedReading::status() const
{
    if (tracking && step.restarted)
        return TTrackStatus::Restarted;
    if (tracking && step.rejectedNow > 0)
        return TTrackStatus::Rejected;
    const bool positioned = tracking ? step.estimate.has_value() : placed.mm.has_value();
    return positioned && placed.reading.complete() ? TTrackStatus::Ok : TTrackStatus::Timeout;
}

std::optional<TFilteredColumns> filteredColumns(const TTrackedReading &reading)
{
    if (!reading.tracking || !reading.step.estimate)
        return std::nullopt;
    const TTrackEstimate &estimate = *reading.step.estimate;
    return TFilteredColumns{estimate.positionMm, estimate.velocityMmS, reading.rejectedTotal};
}
