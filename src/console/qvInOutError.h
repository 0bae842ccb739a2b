// SPDX-License-Identifier: MIT
#pragma once

#include "base/errors.h"

#include <QString>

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

// The text of an I/O error code: the run-time's own for the codes above,
// "Erreur E/S <code>" for any other.
QString inOutErrorText(int code);

// The run-time's code for a failed system call's errno. An errno with no
// counterpart keeps its own number as the code.
int inOutErrorCode(int errnoValue);

// The exception for a failed system call's errno; an errno with no counterpart
// gets the generic text, even when its number is one of the codes above.
EInOutError inOutError(int errnoValue);
