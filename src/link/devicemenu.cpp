// SPDX-License-Identifier: MIT
#include "link/devicemenu.h"

#include "link/devicemap.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <tuple>

namespace {

const QString Dash = QStringLiteral(" — ");

// Orders paths as people count: "ttyS2" before "ttyS10". A trailing number
// with more digits is the larger one.
std::tuple<QString, qsizetype, QString> pathOrder(const QString &path)
{
    qsizetype digits = path.size();
    while (digits > 0 && path.at(digits - 1).isDigit())
        --digits;
    const QString number = path.mid(digits);
    return {path.left(digits), number.size(), number};
}

} // namespace

QList<SerialDeviceDescription> systemSerialDevices()
{
    QList<SerialDeviceDescription> devices;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        devices.append(
            {port.systemLocation(), port.description(), port.manufacturer(), port.serialNumber()});
    return devices;
}

QString deviceText(const SerialDeviceDescription &device)
{
    QStringList details;
    for (const QString &part : {device.manufacturer, device.serialNumber})
        if (!part.trimmed().isEmpty())
            details << part.trimmed();

    QString about = device.description.trimmed();
    if (!details.isEmpty()) {
        const QString joined = details.join(QStringLiteral(", "));
        about = about.isEmpty() ? joined : about + QStringLiteral(" (") + joined + QLatin1Char(')');
    }
    return about.isEmpty() ? device.path : device.path + Dash + about;
}

QList<DeviceMenuEntry> deviceMenuEntries(const QList<SerialDeviceDescription> &found,
                                         const QStringList &named, const QString &current)
{
    QList<SerialDeviceDescription> listed = found;
    std::stable_sort(listed.begin(), listed.end(),
                     [](const SerialDeviceDescription &left, const SerialDeviceDescription &right) {
                         return pathOrder(left.path) < pathOrder(right.path);
                     });

    QList<DeviceMenuEntry> entries;
    QStringList paths;
    auto add = [&](const QString &text, const QString &path) {
        if (path.isEmpty() || paths.contains(path))
            return;
        paths << path;
        entries.append({text, path, path == current});
    };
    for (const SerialDeviceDescription &device : std::as_const(listed))
        add(deviceText(device), device.path);
    for (const QString &path : named)
        add(path, path);

    if (entries.isEmpty())
        entries.append({NoDeviceText, QString(), false});
    return entries;
}

QString deviceMenuHeader(int lineNumber)
{
    return QStringLiteral("Ligne %1").arg(lineNumber);
}

QString defaultDeviceText(int lineNumber)
{
    return QStringLiteral("Périphérique par défaut (%1)").arg(defaultDevicePathFor(lineNumber));
}

QString otherDevicePrompt(int lineNumber)
{
    return QStringLiteral("Périphérique de la ligne %1 :").arg(lineNumber);
}

QString deviceToolTip(const QString &path)
{
#ifdef Q_OS_WIN
    return path;
#else
    // exists() follows links: a link to a device that is gone counts as absent.
    return QFileInfo::exists(path) ? path : path + Dash + QStringLiteral("absent");
#endif
}
