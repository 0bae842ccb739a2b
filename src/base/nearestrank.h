// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>

// The 1-based nearest rank of `percent` % of `count` sorted values: the k-th
// smallest, k = ceil(percent × count / 100) and at least 1, so that no
// interpolation makes up a value the values never held. Worked out in
// integers: a whole percent × count / 100 is that rank exactly, where a
// fraction in floating point can land a hair above it and a rank too far.
inline std::size_t nearestRank(int percent, std::size_t count)
{
    return std::max<std::size_t>(1, (std::size_t(percent) * count + 99) / 100);
}
