// SPDX-License-Identifier: MIT
#pragma once

#include "base/errors.h"
#include "base/iocodes.h"

#include <QString>

// The text of an I/O error code: the run-time's own for the codes in
// iocodes.h, "Erreur E/S <code>" for any other.
QString inOutErrorText(int code);

// The run-time's code for a failed system call's error code. One with no
// counterpart keeps its own number as the code.
int inOutErrorCode(int systemError);

// The exception for a failed system call's error code; one with no
// counterpart gets the generic text, even when its number is one of the
// run-time's codes.
EInOutError inOutError(int systemError);
