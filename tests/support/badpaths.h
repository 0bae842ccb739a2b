// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QString>

// Paths at which no file can be created, refused to root as well (a locked
// directory only under FsUidGuard).
enum class BadPath { LockedDirectory, MissingDirectory, Directory, FileAsDirectory };
Q_DECLARE_METATYPE(BadPath)

// Makes what `kind` needs inside the existing directory `dir` and gives back
// a path named `leaf` there that cannot be created; empty if the fixture
// could not be made.
QString makeBadPath(BadPath kind, const QString &dir, const QString &leaf);

// Opens a test's own temporary directory to every user, so that steps run
// under another file-system user reach into it; only what a case locks on
// purpose may refuse them. False when the mode could not be set.
bool openToEveryUser(const QString &dir);
