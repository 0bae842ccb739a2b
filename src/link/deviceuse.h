// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Whether a serial device is in use by another program (or by another line of
// this one). `utf8PortName` is the name QSerialPort was given: a device path,
// or a name under /dev; a COM port name on Windows. Asked after QSerialPort
// refused to open the device for want of permission, to tell "in use" from the
// other refusals without reading the toolkit's texts, which may be translated.
// Plain C++ with no Qt, so that each platform's twin builds on its own.
bool deviceInUse(const std::string &utf8PortName);
