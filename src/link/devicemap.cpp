// SPDX-License-Identifier: MIT
#include "link/devicemap.h"

#include "settings/settingsnames.h"

#include <QSettings>

#include <algorithm>
#include <limits>

namespace {

QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QString(settingsnames::Organisation), QString(settingsnames::Application));
}

// "COM2" before "COM10"; a key of another form after every line's.
int lineNumberOfKey(const QString &key)
{
    const QString prefix(settingsnames::KeyLinePrefix);
    bool ok = false;
    const int number = key.startsWith(prefix) ? key.mid(prefix.size()).toInt(&ok) : 0;
    return ok ? number : std::numeric_limits<int>::max();
}

} // namespace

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

QString devicePathFor(int lineNumber)
{
    QSettings settings = userSettings();
    settings.beginGroup(QString(settingsnames::SectionPorts));
    const QString stored = settings.value(deviceKeyFor(lineNumber)).toString();
    if (!stored.isEmpty())
        return stored;
    return defaultDevicePathFor(lineNumber);
}

QStringList namedDevicePaths()
{
    QSettings settings = userSettings();
    settings.beginGroup(QString(settingsnames::SectionPorts));
    QStringList keys = settings.childKeys();
    std::stable_sort(keys.begin(), keys.end(), [](const QString &left, const QString &right) {
        return lineNumberOfKey(left) < lineNumberOfKey(right);
    });
    QStringList paths;
    for (const QString &key : std::as_const(keys)) {
        const QString path = settings.value(key).toString();
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    return paths;
}
