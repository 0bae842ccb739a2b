// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

namespace beacons {

// Pseudo-random numbers that replay from a seed, the same on every machine
// (SplitMix64), unlike the standard library's distributions. `stream` tells
// apart sequences of one seed, e.g. one per beacon.
class RandomSequence
{
public:
    explicit RandomSequence(quint64 seed, quint64 stream = 0)
        // Streams of one seed start far apart in the generator's sequence.
        : m_state(seed ^ (stream * 0xD1B54A32D192ED03ull))
    {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 to bound - 1; the bias of the modulo is far below anything a run sees.
    int below(int bound) { return int(next() % quint64(bound)); }

    // 0 (included) to 1 (excluded), from the top 53 bits: every value a
    // double holds exactly.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }

private:
    quint64 m_state;
};

} // namespace beacons
