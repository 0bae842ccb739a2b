// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

// The nearest 32-bit value: coordinates beyond that range are held at its bounds.
inline qint32 saturatedInt32(long long value)
{
    return static_cast<qint32>(std::clamp<long long>(value, std::numeric_limits<qint32>::min(),
                                                     std::numeric_limits<qint32>::max()));
}

// A pixel worked out in floating point, held to the 32-bit range before it
// is rounded: bearings nearly parallel put the target kilometres away, and
// the rounding of a value past that range is undefined.
inline qint32 saturatedPixel(double value)
{
    constexpr double Limit = 2147483647.0;
    return saturatedInt32(std::llround(std::clamp(value, -Limit, Limit)));
}
