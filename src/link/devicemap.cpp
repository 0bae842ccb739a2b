// SPDX-License-Identifier: MIT
#include "link/devicemap.h"

#include "settings/settingsnames.h"

#include <QFileInfo>

QString deviceKeyFor(int lineNumber)
{
    return QString(settingsnames::KeyLinePrefix) + QString::number(lineNumber);
}

QString defaultDevicePathFor(int lineNumber)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(lineNumber);
#else
    return QStringLiteral("/dev/ttyS%1").arg(lineNumber - 1);
#endif
}

QString devicePathFor(int lineNumber, const QString &stored)
{
    return stored.isEmpty() ? defaultDevicePathFor(lineNumber) : stored;
}

QString deviceLocation(const QString &name, DeviceNaming naming)
{
    if (naming == DeviceNaming::Windows) {
        const QString prefix = QStringLiteral("\\\\.\\");
        return name.startsWith(prefix) ? name : prefix + name;
    }
    // A path, even a relative one, is taken as written.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
        name.startsWith(QLatin1String("../")))
        return name;
    return QStringLiteral("/dev/") + name;
}

bool sameDevice(const QString &left, const QString &right, DeviceNaming naming)
{
    const QString leftLocation = deviceLocation(left, naming);
    const QString rightLocation = deviceLocation(right, naming);
    // Windows' device names ignore case, and a port is no file with links to it.
    if (naming == DeviceNaming::Windows)
        return leftLocation.compare(rightLocation, Qt::CaseInsensitive) == 0;
    if (leftLocation == rightLocation)
        return true;
    // Empty when the file does not exist: a missing device is no other's.
    const QString leftTarget = QFileInfo(leftLocation).canonicalFilePath();
    return !leftTarget.isEmpty() && leftTarget == QFileInfo(rightLocation).canonicalFilePath();
}
