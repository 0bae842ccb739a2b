// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QString>

#include <optional>

// The resident memory (VmRSS) of a process in KiB, from /proc: "self" for
// this one; none when the process is gone.
inline std::optional<qint64> residentKb(const QString &pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:")) {
            bool ok = false;
            const qint64 kb = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? std::optional<qint64>(kb) : std::nullopt;
        }
    }
    return std::nullopt;
}
