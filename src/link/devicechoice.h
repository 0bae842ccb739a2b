// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class TRzRegIniFile;

// Which device each line number opens, as the settings store keeps it
// (section "ports", key "COM<n>"), and the operator's choice of it.
class TDeviceChoice
{
public:
    explicit TDeviceChoice(TRzRegIniFile &store) : m_store(store) {}

    // The device line number n opens; a value the store cannot read raises.
    QString devicePathOf(int lineNumber);
    // The device text stored for a line number; empty when none, or when the
    // store cannot read it: only the opening of that line reports that.
    QString readableStoredDevice(int lineNumber);
    // Writes the choice at once; a refused write raises.
    void choose(int lineNumber, const QString &path);
    // Back to the line number's own device.
    void useDefault(int lineNumber);

private:
    TRzRegIniFile &m_store;
};
