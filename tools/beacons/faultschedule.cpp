// SPDX-License-Identifier: MIT
#include "faultschedule.h"

#include <utility>

namespace beacons {

FaultSchedule::FaultSchedule(quint64 seed, quint64 stream) : m_random(seed, stream)
{
    shuffleRound();
    m_soundLeft = MinSoundReadings + m_random.below(MaxSoundReadings - MinSoundReadings + 1);
}

Fault FaultSchedule::next()
{
    if (m_soundLeft > 0) {
        --m_soundLeft;
        return Fault::None;
    }
    const Fault fault = m_round[m_roundAt];
    if (++m_roundAt == m_round.size())
        shuffleRound();
    m_soundLeft = MinSoundReadings + m_random.below(MaxSoundReadings - MinSoundReadings + 1);
    return fault;
}

void FaultSchedule::shuffleRound()
{
    // Fisher-Yates over the kinds, afresh for each round.
    m_round = RandomFaultKinds;
    for (int i = int(m_round.size()) - 1; i > 0; --i)
        std::swap(m_round[std::size_t(i)], m_round[std::size_t(m_random.below(i + 1))]);
    m_roundAt = 0;
}

} // namespace beacons
