// SPDX-License-Identifier: MIT
#include "settings/storerules.h"

#include "settings/inttext.h"

#include <string>
#include <utility>

namespace {

using Kind = TStoredValue::Kind;

// The text with its name in place of the %s, the way the operator reads it.
std::u16string withName(std::u16string_view text, std::u16string_view name)
{
    std::u16string message(text);
    const std::size_t at = message.find(u"%s");
    if (at != std::u16string::npos)
        message.replace(at, 2, name);
    return message;
}

[[noreturn]] void refuse(std::u16string_view text, std::u16string_view name)
{
    throw EStoreRefusal(withName(text, name));
}

// A value of a type the read does not take: one that holds more than a 32-bit
// number could is data the read cannot obtain; a smaller one is the wrong type.
[[noreturn]] void refuseType(std::u16string_view key, std::size_t size)
{
    if (size > 4)
        refuse(u"Echec à l'obtention des données pour '%s'", key);
    refuse(u"Type de données incorrect pour '%s'", key);
}

std::u16string decimalText(std::int32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// what() of a refusal: the same text in UTF-8, for logs and test output.
std::string utf8Of(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (std::uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

EStoreRefusal::EStoreRefusal(std::u16string message)
    : m_message(std::move(message)), m_utf8(utf8Of(m_message))
{}

TStoreRules::TStoreRules(std::unique_ptr<TStoreBackEnd> backEnd) : m_backEnd(std::move(backEnd))
{}

TStoreBackEnd &TStoreRules::location()
{
    if (!m_opened) {
        m_opened = true;
        m_backEnd->openLocation();
    }
    return *m_backEnd;
}

TStoredValue TStoreRules::readValue(std::u16string_view section, std::u16string_view key)
{
    return location().read(section, key);
}

void TStoreRules::createSection(std::u16string_view section)
{
    // A nameless section would put its keys on the location itself, outside
    // every section.
    if (section.empty() || !location().createSection(section))
        refuse(u"Echec à la création de la clé %s", section);
}

std::int32_t TStoreRules::readInt(std::u16string_view section, std::u16string_view key,
                                  std::int32_t defaultValue)
{
    const TStoredValue value = readValue(section, key);
    switch (value.kind) {
    case Kind::MissingSection:
    case Kind::MissingKey:
        return defaultValue;
    case Kind::Text:
        return parseIntText(value.text).value_or(defaultValue);
    case Kind::ValueList:
        // No number holds a comma.
        return defaultValue;
    case Kind::Number:
        return static_cast<std::int32_t>(value.number);
    case Kind::ExpandText: // never taken as a number, whatever it holds
    case Kind::Other:
        break;
    }
    refuseType(key, value.size);
}

void TStoreRules::writeInt(std::u16string_view section, std::u16string_view key, std::int32_t value)
{
    createSection(section);
    // A number kept as text (written by hand, or by the Linux store, where
    // every value is text) stays text.
    const bool text = readValue(section, key).kind == Kind::Text;
    const bool written = text ? location().setText(section, key, decimalText(value))
                              : location().setNumber(section, key, value);
    if (!written)
        refuse(u"Echec à la définition des données pour '%s'", key);
}

bool TStoreRules::readFlag(std::u16string_view section, std::u16string_view key, bool defaultValue)
{
    return readInt(section, key, defaultValue ? 1 : 0) != 0;
}

void TStoreRules::writeFlag(std::u16string_view section, std::u16string_view key, bool value)
{
    writeString(section, key, value ? u"1" : u"0");
}

std::u16string TStoreRules::readString(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view defaultValue)
{
    const TStoredValue value = readValue(section, key);
    switch (value.kind) {
    case Kind::MissingSection:
    case Kind::MissingKey:
        return std::u16string(defaultValue);
    case Kind::Text:
    case Kind::ExpandText:
        return value.text;
    case Kind::Number:
        refuseType(key, sizeof(std::uint32_t));
    case Kind::ValueList:
    case Kind::Other:
        break;
    }
    refuseType(key, value.size);
}

void TStoreRules::writeString(std::u16string_view section, std::u16string_view key,
                              std::u16string_view value)
{
    createSection(section);
    if (!location().setText(section, key, value))
        refuse(u"Echec à la définition des données pour '%s'", key);
}

void TStoreRules::deleteKey(std::u16string_view section, std::u16string_view key)
{
    if (!location().deleteKey(section, key))
        refuse(u"Echec à la suppression des données pour '%s'", key);
}
