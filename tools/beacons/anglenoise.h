// SPDX-License-Identifier: MIT
#pragma once

#include "randomsequence.h"

#include <cmath>
#include <optional>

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

// The scatter of a beacon's bearing before it is rounded to a step: each draw
// is normal with a standard deviation of `sdDegrees`, given in steps, replayed
// from the seed.
class GaussianAngleNoise
{
public:
    GaussianAngleNoise(double sdDegrees, quint64 seed, quint64 stream)
        : m_sdSteps(sdDegrees * StepsPerDegree), m_random(seed, stream)
    {}

    double nextSteps()
    {
        // Box and Muller: u1 in (0, 1] keeps the logarithm finite. One of the
        // pair is thrown away, so that every draw takes two numbers.
        const double u1 = 1.0 - m_random.unit();
        const double u2 = m_random.unit();
        return m_sdSteps * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * Pi * u2);
    }

private:
    static constexpr double Pi = 3.14159265358979323846;
    static constexpr double StepsPerDegree = 800.0 / 360.0;

    double m_sdSteps;
    RandomSequence m_random;
};

// Which replies a beacon garbles: with probability `fraction` a reply's angle
// byte is replaced by one drawn uniformly from the angle bytes 0..254, so
// that the end marker still ends the reply. Every draw takes two numbers
// whatever the outcome, so a seed replays the same run at any fraction.
class OutlierDraws
{
public:
    OutlierDraws(double fraction, quint64 seed, quint64 stream)
        : m_fraction(fraction), m_random(seed, stream)
    {}

    // The byte replacing the next reply's angle, or none for a sound reply.
    std::optional<quint8> next()
    {
        const bool garbled = m_random.unit() < m_fraction;
        const auto byte = quint8(m_random.below(AngleBytes));
        return garbled ? std::optional<quint8>(byte) : std::nullopt;
    }

private:
    static constexpr int AngleBytes = 255;

    double m_fraction;
    RandomSequence m_random;
};

} // namespace beacons
