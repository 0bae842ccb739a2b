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

bool sameDevice(const QString &left, const QString &right)
{
    if (left == right)
        return true;
    // Empty when the file does not exist: a missing device is no other's.
    const QString leftTarget = QFileInfo(left).canonicalFilePath();
    return !leftTarget.isEmpty() && leftTarget == QFileInfo(right).canonicalFilePath();
}
