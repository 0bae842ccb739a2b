// SPDX-License-Identifier: MIT
#pragma once

#include "randomsequence.h"

namespace beacons {

// The noise of a beacon's readings: each draw is a whole number of steps,
// uniform over -steps..steps, replayed from the seed.
class AngleNoise
{
public:
    AngleNoise(int steps, quint64 seed, quint64 stream) : m_steps(steps), m_random(seed, stream) {}

    int next() { return m_steps > 0 ? m_random.below(2 * m_steps + 1) - m_steps : 0; }

private:
    int m_steps;
    RandomSequence m_random;
};

} // namespace beacons
