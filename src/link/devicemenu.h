// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the serial device menu of a line number offers, as plain values: the
// window turns them into menu items.

// A serial device as the system describes it; empty where it says nothing.
struct SerialDeviceDescription
{
    QString path; // "/dev/ttyUSB0"
    QString description;
    QString manufacturer;
    QString serialNumber;
};

// One line of the device list. An entry without a path only informs and
// cannot be chosen.
struct DeviceMenuEntry
{
    QString text;
    QString path;
    bool checked = false;
};

inline const QString NoDeviceText = QStringLiteral("Aucun port série détecté");
inline const QString OtherDeviceText = QStringLiteral("Autre périphérique…");

// The serial devices the system knows of now (QSerialPortInfo). It never
// lists pseudo-terminals.
QList<SerialDeviceDescription> systemSerialDevices();

// "/dev/ttyUSB0 — FT232R USB UART (FTDI, A50285BI)", with only the parts given.
QString deviceText(const SerialDeviceDescription &device);

// The system's devices in path order ("ttyS2" before "ttyS10"), then those
// the settings name that the system does not list, each once; the current
// device's entry is checked. Without any device, the one entry says so.
QList<DeviceMenuEntry> deviceMenuEntries(const QList<SerialDeviceDescription> &found,
                                         const QStringList &named, const QString &current);

// "Ligne 3".
QString deviceMenuHeader(int lineNumber);
// "Périphérique par défaut (/dev/ttyS2)".
QString defaultDeviceText(int lineNumber);
// "Périphérique de la ligne 3 :", the question of "Autre périphérique…".
QString otherDevicePrompt(int lineNumber);

// The spin edit's tooltip: the device, with " — absent" when no such file
// exists (on Windows a port name is no file, and is taken as it is).
QString deviceToolTip(const QString &path);
