// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

// Reads a settings text as a 32-bit signed integer: leading spaces, an
// optional sign, then decimal digits within the 32-bit range, or hexadecimal
// digits after "$", "x", "X", "0x" or "0X" taken as a 32-bit pattern (a sign
// before the mark negates it). Nothing may follow the digits. Gives nothing
// when the text is not such a number, so the caller falls back on its default.
std::optional<qint32> parseIntText(QStringView text);
