// SPDX-License-Identifier: MIT
#pragma once

#include "randomsequence.h"
#include "virtualbeacon.h"

#include <QtGlobal>

#include <array>

namespace beacons {

// Every fault a beacon can show, None aside: what --fault random draws from.
inline constexpr std::array<Fault, 7> RandomFaultKinds = {
    Fault::NoAnswer, Fault::NoEndMarker, Fault::ExtraAngles, Fault::AfterEnd,
    Fault::Burst,    Fault::Late,        Fault::CloseLine,
};

// The faults of --fault random, one reading (a "?" request) at a time: a few
// sound readings, then one faulty reading, and so on. The faults come in
// rounds holding every kind once, each round in an order of its own, so that
// a run meets every kind within a bounded number of readings. The same seed
// and stream always give the same sequence, on any machine.
class FaultSchedule
{
public:
    // Sound readings before each fault: from MinSoundReadings to MaxSoundReadings.
    static constexpr int MinSoundReadings = 2;
    static constexpr int MaxSoundReadings = 4;
    // A run has met every kind by this many readings.
    static constexpr int RoundReadings = int(RandomFaultKinds.size()) * (MaxSoundReadings + 1);

    // `stream` tells apart schedules of one seed, e.g. one per beacon.
    explicit FaultSchedule(quint64 seed, quint64 stream = 0);

    // The fault the next reading shows, None for a sound one.
    Fault next();

private:
    void shuffleRound();

    RandomSequence m_random;
    std::array<Fault, RandomFaultKinds.size()> m_round = RandomFaultKinds;
    std::size_t m_roundAt = 0;
    int m_soundLeft = 0;
};

} // namespace beacons
