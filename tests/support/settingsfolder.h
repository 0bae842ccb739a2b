// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QString>

// Closes the settings' folder to writes, for its owner and for everyone else,
// or opens it again: a write is then refused to an ordinary user, and to root
// under FsUidGuard (root alone writes through any mode). `home` is the
// temporary XDG_CONFIG_HOME, `folder` the settings' own folder inside it.
inline bool setSettingsFolderWritable(const QString &home, const QString &folder, bool writable)
{
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto readable = QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    if (writable)
        return QFile::setPermissions(folder, open) && QFile::setPermissions(home, open);
    return QFile::setPermissions(home, open | readable) &&
           QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | readable);
}
