// SPDX-License-Identifier: MIT
#pragma once

// What orvela-cli tells its caller when it ends.
namespace cliexit {
inline constexpr int Done = 0;
inline constexpr int BadArguments = 2;
inline constexpr int LineFailed = 3;
inline constexpr int NoPosition = 4;
} // namespace cliexit
