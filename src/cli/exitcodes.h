// SPDX-License-Identifier: MIT
#pragma once

// What orvela-cli tells its caller when it ends.
namespace cliexit {
inline constexpr int Done = 0;
// A command line it cannot take, or a session it cannot read.
inline constexpr int BadArguments = 2;
// A line could not be opened, or failed under a reading.
inline constexpr int LineFailed = 3;
// Not one reading of the run gave a position.
inline constexpr int NoPosition = 4;
// The lines could not be written where they were to go.
inline constexpr int OutputFailed = 5;
} // namespace cliexit
