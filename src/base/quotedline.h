// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>

// How much of an unreadable line a message quotes, in characters: enough to
// recognise it, short enough for a message box.
inline constexpr qsizetype MostQuotedChars = 100;

// The start of an unreadable line read as UTF-8, "…" where it was cut, and
// never half a character. Only the bytes the quote can use are decoded, so a
// line of megabytes costs no more than a short one.
QString quotedLine(QByteArrayView line);
