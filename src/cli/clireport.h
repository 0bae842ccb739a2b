// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Writes a text for the operator on standard error, a line of its own. The
// window's texts break their lines with "\r", as the classic boxes did: on a
// terminal that would write over the line, so each becomes a line end.
void writeToStandardError(const QString &text);

// A failure as the window's box words it (its full stop added), on
// standard error.
void reportError(const QString &message);
