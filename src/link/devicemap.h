#pragma once

#include <QString>

// Line number n maps to the device stored under section "ports", key
// "COM<n>" of the settings; without it "/dev/ttyS<n-1>" on Linux, "COM<n>"
// on Windows.
QString devicePathFor(int lineNumber);
