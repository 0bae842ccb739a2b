// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

// How long each beacon took to answer a reading, in milliseconds from the
// request handed to its line to its end marker read; nothing when that end
// marker never came (or the position was not read from the beacons).
struct TReplyTimes
{
    std::optional<double> msA;
    std::optional<double> msB;
};
