// SPDX-License-Identifier: MIT
#pragma once

// The run-time's I/O error codes that carry a text of their own.
namespace iocode {
inline constexpr int FileNotFound = 2;
inline constexpr int InvalidFileName = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int ReadBeyondEnd = 100;
inline constexpr int DiskFull = 101;
inline constexpr int InvalidNumericInput = 106;
} // namespace iocode

// The code above that stands for one of the system's error codes (errno;
// GetLastError on Windows), 0 when none does. Plain C++: each platform's file
// back end defines it beside the calls whose errors it reads.
int runtimeIoCode(int systemError);
