// SPDX-License-Identifier: MIT
#pragma once

#include "settings/storerules.h"

#include <QString>
#include <QtGlobal>

// The per-user settings store: sections holding keys, read and written as
// 32-bit integers, flags and text, or deleted. Organisation "QV", application
// "Orvela": the registry on Windows, a QSettings file elsewhere (see
// storebackend.h). Failures raise EStoreError.
class TRzRegIniFile
{
public:
    TRzRegIniFile();
    ~TRzRegIniFile();
    TRzRegIniFile(const TRzRegIniFile &) = delete;
    TRzRegIniFile &operator=(const TRzRegIniFile &) = delete;

    qint32 ReadInt(const QString &section, const QString &key, qint32 defaultValue);
    void WriteInt(const QString &section, const QString &key, qint32 value);
    bool ReadFlag(const QString &section, const QString &key, bool defaultValue);
    void WriteFlag(const QString &section, const QString &key, bool value);
    // The text as written; a text QSettings splits at its commas comes back
    // whole. A value of another type raises EStoreError.
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue);
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Removes the key; a key that is not there is no error.
    void DeleteKey(const QString &section, const QString &key);

private:
    TStoreRules m_rules;
};
