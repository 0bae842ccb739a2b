// SPDX-License-Identifier: MIT
#include "faultschedule.h"

#include <utility>

namespace beacons {

FaultSchedule::FaultSchedule(quint64 seed, quint64 stream)
    // Streams of one seed start far apart in the generator's sequence.
    : m_state(seed ^ (stream * 0xD1B54A32D192ED03ull))
{
    shuffleRound();
    m_soundLeft = MinSoundReadings + below(MaxSoundReadings - MinSoundReadings + 1);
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
    m_soundLeft = MinSoundReadings + below(MaxSoundReadings - MinSoundReadings + 1);
    return fault;
}

// SplitMix64: small, and the same numbers on every platform, unlike the
// standard library's distributions.
quint64 FaultSchedule::nextRandom()
{
    quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int FaultSchedule::below(int bound)
{
    return int(nextRandom() % quint64(bound));
}

void FaultSchedule::shuffleRound()
{
    // Fisher-Yates over the kinds, afresh for each round.
    m_round = RandomFaultKinds;
    for (int i = int(m_round.size()) - 1; i > 0; --i)
        std::swap(m_round[std::size_t(i)], m_round[std::size_t(below(i + 1))]);
    m_roundAt = 0;
}

} // namespace beacons
