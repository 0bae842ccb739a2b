// SPDX-License-Identifier: MIT
#include "support/badpaths.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

QString makeBadPath(BadPath kind, const QString &dir, const QString &leaf)
{
    const QDir base(dir);
    switch (kind) {
    case BadPath::LockedDirectory: {
        const QString locked = base.filePath(QStringLiteral("locked"));
        if (!base.mkdir(QStringLiteral("locked")) ||
            ::chmod(QFile::encodeName(locked).constData(), 0500) != 0)
            return QString();
        return locked + QLatin1Char('/') + leaf;
    }
    case BadPath::MissingDirectory:
        return base.filePath(QStringLiteral("missing/") + leaf);
    case BadPath::Directory:
        return dir;
    case BadPath::FileAsDirectory: {
        QFile plain(base.filePath(QStringLiteral("plain")));
        if (!plain.open(QIODevice::WriteOnly))
            return QString();
        return plain.fileName() + QLatin1Char('/') + leaf;
    }
    }
    return QString();
}

bool openToEveryUser(const QString &dir)
{
    return ::chmod(QFile::encodeName(dir).constData(), 0755) == 0;
}
