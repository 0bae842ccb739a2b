// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariantList>

// printf-like formatting of console lines. A directive is
// "%" ["-"] [width] ["." precision] type, with the types
//   s  a string; the precision caps its length,
//   d  an integer in decimal; the precision is the least number of digits,
//   x  an integer in upper-case hexadecimal, as d otherwise (a negative value
//      shows its two's complement at its own width: 32 bits, or 64 for a
//      64-bit argument),
// and "%%" gives a literal percent. The width pads with blanks on the left
// ("-": on the right). Arguments are taken in order; extra ones are ignored.
// Raises EAppError when a directive is malformed, lacks its argument or gets
// an argument of the wrong kind.
QString formatText(const QString &format, const QVariantList &args);
