// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Line number n maps to the device stored under section "ports", key
// "COM<n>" of the settings; without it "/dev/ttyS<n-1>" on Linux, "COM<n>"
// on Windows. The window reads the settings and hands the text in here.

// The key of the "ports" section that names line number n's device.
QString deviceKeyFor(int lineNumber);

// The device of a line number that the settings do not name.
QString defaultDevicePathFor(int lineNumber);

// Line number n's device, given what the settings hold for it (empty when
// they hold nothing).
QString devicePathFor(int lineNumber, const QString &stored);

// Whether two device paths lead to one device: the same text, or links that
// end at the same file.
bool sameDevice(const QString &left, const QString &right);
