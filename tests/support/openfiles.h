// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <fcntl.h>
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

// Puts /dev/full in place of this process's descriptors on `path`, under
// their owner: every later write through them fails as on a full disk
// (ENOSPC), while the owner still holds what it opened as a regular file.
// False when there was no descriptor to replace or one could not be.
inline bool fillDiskUnderItsOwner(const QString &path)
{
    const QList<int> fds = descriptorsOn(path);
    for (const int fd : fds) {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (full < 0)
            return false;
        const bool replaced = ::dup3(full, fd, O_CLOEXEC) == fd;
        ::close(full);
        if (!replaced)
            return false;
    }
    return !fds.isEmpty();
}
