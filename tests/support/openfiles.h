// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <unistd.h>

// The descriptors this process holds on `path`.
inline QList<int> descriptorsOn(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    QList<int> found;
    const QStringList entries =
        fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString &fd : entries) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            found.append(fd.toInt());
    }
    return found;
}

// Closes this process's descriptors on `path` under their owner, whose own
// close then fails: the way a local file system can stand for a close that
// reports a write the system kept back (NFS, a full disk). Call the owner's
// close right after, before anything else can be given the same number.
inline bool closeUnderItsOwner(const QString &path)
{
    const QList<int> fds = descriptorsOn(path);
    for (const int fd : fds)
        ::close(fd);
    return !fds.isEmpty();
}
