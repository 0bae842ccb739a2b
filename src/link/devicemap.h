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

// How a system names serial devices.
enum class DeviceNaming {
    Posix,   // a bare name lies under /dev; links may lead to one device
    Windows, // "COM3", "com3" and "\\.\COM3" are one port, in any case
};

// The naming of the system the tool runs on.
constexpr DeviceNaming hostDeviceNaming()
{
#ifdef Q_OS_WIN
    return DeviceNaming::Windows;
#else
    return DeviceNaming::Posix;
#endif
}

// The device QSerialPort opens for `name`: on POSIX systems a bare name lies
// under /dev ("ttyUSB0" is "/dev/ttyUSB0"); on Windows a port name gets the
// device prefix ("COM3" is "\\.\COM3").
QString deviceLocation(const QString &name, DeviceNaming naming = hostDeviceNaming());

// Whether two device names lead to one device: the same place once resolved
// as QSerialPort resolves it (regardless of case on Windows), or, on POSIX
// systems, links that end at the same file.
bool sameDevice(const QString &left, const QString &right,
                DeviceNaming naming = hostDeviceNaming());
