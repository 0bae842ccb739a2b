// SPDX-License-Identifier: MIT
#include "settings/RzRegIniFile.h"

#include "base/errors.h"
#include "settings/inttext.h"
#include "settings/settingsnames.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <limits>
#include <optional>
#include <utility>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace {

QString keyPath(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

// How many bytes a value of another type holds: what tells a stray number of
// another width ("Type de données incorrect") from a block of data.
qsizetype storedSize(const QVariant &value)
{
    if (!value.isValid())
        return 0;
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray().size();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    if (!value.metaType().save(out, value.constData()))
        return std::numeric_limits<qsizetype>::max();
    return bytes.size();
}

// A first start finds the location made, empty, as the registry key would be.
// Failing here is no error: the first write reports it.
void createEmptyLocation(const QString &fileName)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (QFileInfo::exists(fileName))
        return;
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.close();
#else
    Q_UNUSED(fileName);
#endif
}

// Which file a path names now. QSettings writes a new file and renames it over
// the old one, so a write that reached the disk changes it.
using FileIdentity = std::pair<quint64, quint64>;

std::optional<FileIdentity> fileIdentity(const QString &fileName)
{
#if defined(Q_OS_UNIX)
    struct stat info;
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity(quint64(info.st_dev), quint64(info.st_ino));
#else
    Q_UNUSED(fileName);
    return std::nullopt;
#endif
}

} // namespace

TRzRegIniFile::TRzRegIniFile() = default;

TRzRegIniFile::~TRzRegIniFile() = default;

QSettings &TRzRegIniFile::settings()
{
    if (!m_settings) {
        m_settings =
            std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                        settingsnames::Organisation, settingsnames::Application);
        // The store is the user's own file: no organisation-wide or system file
        // may answer for a key it lacks.
        m_settings->setFallbacksEnabled(false);
        createEmptyLocation(m_settings->fileName());
    }
    return *m_settings;
}

// QSettings keeps the first error it met for good; after a refused write the
// next one starts on a fresh object.
QSettings &TRzRegIniFile::settingsForWrite()
{
    if (m_settings && m_settings->status() == QSettings::AccessError)
        m_settings.reset();
    return settings();
}

std::optional<QVariant> TRzRegIniFile::readValue(const QString &section, const QString &key)
{
    QSettings &store = settings();
    // Picks up what another copy of the program wrote since the last read.
    store.sync();
    const QString path = keyPath(section, key);
    if (!store.contains(path))
        return std::nullopt;
    return store.value(path);
}

void TRzRegIniFile::throwReadError(const QString &key, const QVariant &value)
{
    if (storedSize(value) > 4)
        throw EStoreError(QStringLiteral("Echec à l'obtention des données pour '%1'").arg(key));
    throw EStoreError(QStringLiteral("Type de données incorrect pour '%1'").arg(key));
}

qint32 TRzRegIniFile::ReadInt(const QString &section, const QString &key, qint32 defaultValue)
{
    const std::optional<QVariant> value = readValue(section, key);
    if (!value)
        return defaultValue;

    switch (value->metaType().id()) {
    case QMetaType::QString:
        return parseIntText(value->toString()).value_or(defaultValue);
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        // QSettings splits a text at its commas ("1,2"); on disk it is still
        // one text, and no integer holds a comma.
        return defaultValue;
    case QMetaType::Int:
        return value->toInt();
    case QMetaType::UInt:
        return static_cast<qint32>(value->toUInt());
    default:
        break;
    }
    throwReadError(key, *value);
}

QString TRzRegIniFile::ReadString(const QString &section, const QString &key,
                                  const QString &defaultValue)
{
    const std::optional<QVariant> value = readValue(section, key);
    if (!value)
        return defaultValue;

    switch (value->metaType().id()) {
    case QMetaType::QString:
        return value->toString();
    case QMetaType::QStringList:
        // QSettings splits a text at its commas ("/dev/odd,name"); on disk it is
        // still the one text that was written.
        return value->toStringList().join(QLatin1Char(','));
    default:
        break;
    }
    throwReadError(key, *value);
}

bool TRzRegIniFile::ReadFlag(const QString &section, const QString &key, bool defaultValue)
{
    return ReadInt(section, key, defaultValue ? 1 : 0) != 0;
}

void TRzRegIniFile::WriteInt(const QString &section, const QString &key, qint32 value)
{
    // Every value of the file is text, so the number goes in as decimal text.
    writeText(section, key, QString::number(value));
}

void TRzRegIniFile::WriteFlag(const QString &section, const QString &key, bool value)
{
    writeText(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TRzRegIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    writeText(section, key, value);
}

void TRzRegIniFile::DeleteKey(const QString &section, const QString &key)
{
    commit(section, key, std::nullopt,
           QStringLiteral("Echec à la suppression des données pour '%1'").arg(key));
}

void TRzRegIniFile::writeText(const QString &section, const QString &key, const QString &text)
{
    // A group needs no creating in QSettings; a nameless one cannot exist at all
    // (its keys would land outside every section).
    if (section.isEmpty())
        throw EStoreError(QStringLiteral("Echec à la création de la clé %1").arg(section));
    commit(section, key, text,
           QStringLiteral("Echec à la définition des données pour '%1'").arg(key));
}

void TRzRegIniFile::commit(const QString &section, const QString &key,
                           const std::optional<QString> &text, const QString &failureMessage)
{
    QSettings &store = settingsForWrite();
    const QString path = keyPath(section, key);
    std::optional<QVariant> before;
    if (store.contains(path))
        before = store.value(path);

    const std::optional<FileIdentity> fileBefore = fileIdentity(store.fileName());
    if (text)
        store.setValue(path, *text);
    else
        store.remove(path);
    store.sync();
    const QSettings::Status status = store.status();
    // A malformed file leaves a format error behind, which hides whether the
    // write went out; one that did replaced the file with a new one.
    if (status == QSettings::NoError ||
        (status == QSettings::FormatError && fileIdentity(store.fileName()) != fileBefore))
        return;

    // The refused change would stay in memory and go out with the next write
    // that reaches the disk: put back what the file holds.
    if (before)
        store.setValue(path, *before);
    else
        store.remove(path);
    throw EStoreError(failureMessage);
}
