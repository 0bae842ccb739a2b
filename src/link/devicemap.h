// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// Line number n maps to the device stored under section "ports", key
// "COM<n>" of the settings; without it "/dev/ttyS<n-1>" on Linux, "COM<n>"
// on Windows.
QString devicePathFor(int lineNumber);

// The device of a line number that the settings do not name.
QString defaultDevicePathFor(int lineNumber);

// The key of the "ports" section that names line number n's device.
QString deviceKeyFor(int lineNumber);

// Every device the "ports" section names, by line number, each once.
QStringList namedDevicePaths();
