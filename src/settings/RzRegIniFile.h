// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

// The per-user settings store: sections holding keys, read and written as
// 32-bit integers, flags and text, or deleted. Native QSettings, organisation "QV",
// application "Orvela". Failures raise EStoreError.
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
    QSettings &settings();
    QSettings &settingsForWrite();
    // The value under section/key as QSettings parsed it; none when missing.
    std::optional<QVariant> readValue(const QString &section, const QString &key);
    // The read error for a value of a type the read does not take.
    [[noreturn]] static void throwReadError(const QString &key, const QVariant &value);
    void writeText(const QString &section, const QString &key, const QString &text);
    // Sets the key to text, or removes it without one, and makes it reach the
    // disk; a refused change leaves the store as the file is and raises
    // EStoreError with failureMessage.
    void commit(const QString &section, const QString &key, const std::optional<QString> &text,
                const QString &failureMessage);

    // Opened at the first use and kept open; replaced only after a refused write,
    // because QSettings keeps the first error it met for good.
    std::unique_ptr<QSettings> m_settings;
};
