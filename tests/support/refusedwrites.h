// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QSerialPort;

// Makes an open serial line refuse every write from now on, as a device that
// stops taking bytes does, by putting another open file in place of the
// line's descriptor under QSerialPort's feet.

// A read-only descriptor of the same pseudo-terminal: the other side's bytes
// still arrive, and every write fails (EBADF).
bool refuseWritesOnPty(QSerialPort &serial, const QString &device);

// /dev/full: every write fails (ENOSPC); reads give zeros.
bool refuseWritesAsFullDevice(QSerialPort &serial);
