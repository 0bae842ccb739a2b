// SPDX-License-Identifier: MIT
#include "link/devicechoice.h"

#include "base/errors.h"
#include "link/devicemap.h"
#include "settings/RzRegIniFile.h"
#include "settings/settingsnames.h"

namespace {
QString portsSection()
{
    return QString(settingsnames::SectionPorts);
}
} // namespace

QString TDeviceChoice::devicePathOf(int lineNumber)
{
    return devicePathFor(lineNumber,
                         m_store.ReadString(portsSection(), deviceKeyFor(lineNumber), QString()));
}

QString TDeviceChoice::readableStoredDevice(int lineNumber)
{
    try {
        return m_store.ReadString(portsSection(), deviceKeyFor(lineNumber), QString());
    } catch (const EStoreError &) {
        return QString();
    }
}

void TDeviceChoice::choose(int lineNumber, const QString &path)
{
    m_store.WriteString(portsSection(), deviceKeyFor(lineNumber), path);
}

void TDeviceChoice::useDefault(int lineNumber)
{
    m_store.DeleteKey(portsSection(), deviceKeyFor(lineNumber));
}
