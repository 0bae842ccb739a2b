// SPDX-License-Identifier: MIT
#pragma once

// Constants of arithmetic the program's geometry shares.
namespace numbers {

// π to the last digit a double holds.
inline constexpr double Pi = 3.14159265358979323846;

} // namespace numbers
