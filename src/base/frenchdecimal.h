// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// A number in French style whatever the user's locale: `decimals` places, a
// decimal comma, the ASCII hyphen-minus for negatives but none on a zero
// ("-0,0" reads "0,0"), and "—" for a value that is not finite.
QString frenchDecimal(double value, int decimals);
