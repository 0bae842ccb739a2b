// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The run-time's I/O error codes that carry a text of their own.
namespace iocode {
inline constexpr int FileNotFound = 2;
inline constexpr int InvalidFileName = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int ReadBeyondEnd = 100;
inline constexpr int DiskFull = 101;
inline constexpr int InvalidNumericInput = 106;
// The tool's own: the run-time has no code for a path that names a pipe, a
// device or a socket, which no file writer can take.
inline constexpr int NotRegularFile = 1000;
} // namespace iocode

// The code above that stands for one of the system's error codes (errno;
// GetLastError on Windows), 0 when none does. Plain C++: each platform's file
// back end defines it beside the calls whose errors it reads.
int runtimeIoCode(int systemError);

// The text of an I/O error code: the run-time's own for the codes above,
// "Erreur E/S <code>" for any other.
std::u16string ioCodeText(int code);

// What the operator is told of a failed system call: the run-time's code and
// its text. An error with no counterpart keeps its own number as the code and
// gets the generic text, even when that number is one of the run-time's codes.
struct TIoFailure
{
    int code;
    std::u16string text;
};
TIoFailure ioFailureOf(int systemError);
