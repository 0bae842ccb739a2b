// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// Points the per-user settings at a folder of the test's own, for the whole
// process. QSettings fixes its locations at first use, so call this before
// anything reads a setting (in initTestCase, before the first window).
inline QString useTemporaryConfigHome()
{
    static QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    return dir.path();
}
