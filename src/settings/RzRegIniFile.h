#pragma once

#include <QString>

// The per-user settings store: sections holding keys, read and written as
// 32-bit integers and flags. Native QSettings, organisation "QV", application
// "Orvela". Failures raise EStoreError.
class TRzRegIniFile
{
public:
    TRzRegIniFile();
    ~TRzRegIniFile();

    qint32 ReadInt(const QString &section, const QString &key, qint32 defaultValue);
    void WriteInt(const QString &section, const QString &key, qint32 value);
    bool ReadFlag(const QString &section, const QString &key, bool defaultValue);
    void WriteFlag(const QString &section, const QString &key, bool value);
};
