// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <limits>

// The nearest 32-bit value: coordinates beyond that range are held at its bounds.
inline qint32 saturatedInt32(long long value)
{
    return static_cast<qint32>(std::clamp<long long>(value, std::numeric_limits<qint32>::min(),
                                                     std::numeric_limits<qint32>::max()));
}
