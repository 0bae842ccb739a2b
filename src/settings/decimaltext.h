// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// Decimal numbers as the settings keep them: the C locale's dot, whatever
// the user's, so that the file is the same everywhere, and no thousands
// separator either way: "1,500" written by a French hand is neither one and
// a half nor fifteen hundred, and is no number.

// The finite number the text holds, spaces around it allowed; nothing else.
std::optional<double> settingsDecimal(const QString &text);
// The shortest text that reads back as the same double.
QString settingsDecimalText(double value);
