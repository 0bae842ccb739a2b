// SPDX-License-Identifier: MIT
// The settings store's back end over a QSettings file: every value there is
// text, so the text rules apply; a value QSettings keeps in another form
// counts as another type, known by its size.
#include "settings/storebackend.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <limits>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace {

QString qtText(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string plainText(const QString &text)
{
    return text.toStdU16String();
}

QString keyPath(std::u16string_view section, std::u16string_view key)
{
    return qtText(section) + QLatin1Char('/') + qtText(key);
}

// How many bytes a value of another type holds: what tells a stray number of
// another width ("Type de données incorrect") from a block of data.
std::size_t storedSize(const QVariant &value)
{
    if (!value.isValid())
        return 0;
    if (value.metaType().id() == QMetaType::QByteArray)
        return static_cast<std::size_t>(value.toByteArray().size());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    if (!value.metaType().save(out, value.constData()))
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(bytes.size());
}

// A first start finds the location made, empty, as the registry key would be.
// Failing here is no error: the first write reports it.
void createEmptyLocation(const QString &fileName)
{
#if !defined(Q_OS_DARWIN)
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
    struct stat info;
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity(quint64(info.st_dev), quint64(info.st_ino));
}

class TSettingsFileStore final : public TStoreBackEnd
{
public:
    TSettingsFileStore(QString organisation, QString application)
        : m_organisation(std::move(organisation)), m_application(std::move(application))
    {}

    void openLocation() override { settings(); }

    TStoredValue read(std::u16string_view section, std::u16string_view key) override
    {
        QSettings &store = settings();
        // Picks up what another copy of the program wrote since the last read.
        store.sync();
        const QString path = keyPath(section, key);
        TStoredValue stored;
        if (!store.contains(path))
            return stored;

        const QVariant value = store.value(path);
        switch (value.metaType().id()) {
        case QMetaType::QString:
            stored.kind = TStoredValue::Kind::Text;
            stored.text = plainText(value.toString());
            break;
        case QMetaType::QStringList:
            // QSettings splits a text at its commas ("/dev/odd,name"); on disk
            // it is still the one text that was written.
            stored.kind = TStoredValue::Kind::Text;
            stored.text = plainText(value.toStringList().join(QLatin1Char(',')));
            break;
        case QMetaType::QVariantList:
            stored.kind = TStoredValue::Kind::ValueList;
            stored.size = storedSize(value);
            break;
        case QMetaType::Int:
            stored.kind = TStoredValue::Kind::Number;
            stored.number = static_cast<std::uint32_t>(value.toInt());
            break;
        case QMetaType::UInt:
            stored.kind = TStoredValue::Kind::Number;
            stored.number = value.toUInt();
            break;
        default:
            stored.kind = TStoredValue::Kind::Other;
            stored.size = storedSize(value);
            break;
        }
        return stored;
    }

    // A group needs no creating in QSettings.
    bool createSection(std::u16string_view) override { return true; }

    bool setText(std::u16string_view section, std::u16string_view key,
                 std::u16string_view text) override
    {
        return commit(keyPath(section, key), qtText(text));
    }

    // Every value of the file is text, so the number goes in as decimal text.
    bool setNumber(std::u16string_view section, std::u16string_view key,
                   std::int32_t value) override
    {
        return commit(keyPath(section, key), QString::number(value));
    }

    bool deleteKey(std::u16string_view section, std::u16string_view key) override
    {
        return commit(keyPath(section, key), std::nullopt);
    }

private:
    QSettings &settings()
    {
        if (!m_settings) {
            m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                     m_organisation, m_application);
            // The store is the user's own file: no organisation-wide or system
            // file may answer for a key it lacks.
            m_settings->setFallbacksEnabled(false);
            createEmptyLocation(m_settings->fileName());
        }
        return *m_settings;
    }

    // QSettings keeps the first error it met for good; after a refused write
    // the next one starts on a fresh object.
    QSettings &settingsForWrite()
    {
        if (m_settings && m_settings->status() == QSettings::AccessError)
            m_settings.reset();
        return settings();
    }

    // Sets the key to text, or removes it without one, and makes it reach the
    // disk; a refused change leaves the store as the file is and answers false.
    bool commit(const QString &path, const std::optional<QString> &text)
    {
        QSettings &store = settingsForWrite();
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
            return true;

        // The refused change would stay in memory and go out with the next
        // write that reaches the disk: put back what the file holds.
        if (before)
            store.setValue(path, *before);
        else
            store.remove(path);
        return false;
    }

    QString m_organisation;
    QString m_application;
    // Opened at the first use and kept open; replaced only after a refused
    // write, because QSettings keeps the first error it met for good.
    std::unique_ptr<QSettings> m_settings;
};

} // namespace

std::unique_ptr<TStoreBackEnd> makeUserStoreBackEnd(std::u16string_view organisation,
                                                    std::u16string_view application)
{
    return std::make_unique<TSettingsFileStore>(qtText(organisation), qtText(application));
}
