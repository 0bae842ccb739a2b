// SPDX-License-Identifier: MIT
#include "settings/RzRegIniFile.h"

#include "base/errors.h"
#include "settings/settingsnames.h"

#include <string>

namespace {

std::u16string plainText(const QString &text)
{
    return text.toStdU16String();
}

// Runs one of the rules, its refusal raised as the store's error.
template <typename Rule>
auto raisingStoreError(Rule &&rule) -> decltype(rule())
{
    try {
        return rule();
    } catch (const EStoreRefusal &refusal) {
        throw EStoreError(QString::fromStdU16String(refusal.message()));
    }
}

} // namespace

TRzRegIniFile::TRzRegIniFile()
    : m_rules(makeUserStoreBackEnd(plainText(settingsnames::Organisation),
                                   plainText(settingsnames::Application)))
{}

TRzRegIniFile::~TRzRegIniFile() = default;

qint32 TRzRegIniFile::ReadInt(const QString &section, const QString &key, qint32 defaultValue)
{
    return raisingStoreError(
        [&] { return m_rules.readInt(plainText(section), plainText(key), defaultValue); });
}

void TRzRegIniFile::WriteInt(const QString &section, const QString &key, qint32 value)
{
    raisingStoreError([&] { m_rules.writeInt(plainText(section), plainText(key), value); });
}

bool TRzRegIniFile::ReadFlag(const QString &section, const QString &key, bool defaultValue)
{
    return raisingStoreError(
        [&] { return m_rules.readFlag(plainText(section), plainText(key), defaultValue); });
}

void TRzRegIniFile::WriteFlag(const QString &section, const QString &key, bool value)
{
    raisingStoreError([&] { m_rules.writeFlag(plainText(section), plainText(key), value); });
}

QString TRzRegIniFile::ReadString(const QString &section, const QString &key,
                                  const QString &defaultValue)
{
    return QString::fromStdU16String(raisingStoreError([&] {
        return m_rules.readString(plainText(section), plainText(key), plainText(defaultValue));
    }));
}

void TRzRegIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    raisingStoreError(
        [&] { m_rules.writeString(plainText(section), plainText(key), plainText(value)); });
}

void TRzRegIniFile::DeleteKey(const QString &section, const QString &key)
{
    raisingStoreError([&] { m_rules.deleteKey(plainText(section), plainText(key)); });
}
