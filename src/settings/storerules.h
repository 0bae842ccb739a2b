// SPDX-License-Identifier: MIT
#pragma once

#include "settings/storebackend.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

// A read or write the store refused, with the text the operator reads.
class EStoreRefusal : public std::exception
{
public:
    explicit EStoreRefusal(std::u16string message);

    const std::u16string &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    std::u16string m_message;
    std::string m_utf8;
};

// What the settings store's reads give and its writes do, over a platform's
// back end; the same on every platform. Refusals raise EStoreRefusal.
class TStoreRules
{
public:
    explicit TStoreRules(std::unique_ptr<TStoreBackEnd> backEnd);

    std::int32_t readInt(std::u16string_view section, std::u16string_view key,
                         std::int32_t defaultValue);
    // Keeps a key's text as text; any other key becomes a number.
    void writeInt(std::u16string_view section, std::u16string_view key, std::int32_t value);
    bool readFlag(std::u16string_view section, std::u16string_view key, bool defaultValue);
    // Always as the text "1" or "0".
    void writeFlag(std::u16string_view section, std::u16string_view key, bool value);
    // The text as written (an expandable one unexpanded).
    std::u16string readString(std::u16string_view section, std::u16string_view key,
                              std::u16string_view defaultValue);
    void writeString(std::u16string_view section, std::u16string_view key,
                     std::u16string_view value);
    // A key that is not there is no error.
    void deleteKey(std::u16string_view section, std::u16string_view key);

private:
    // The back end, its location opened at the first use.
    TStoreBackEnd &location();
    TStoredValue readValue(std::u16string_view section, std::u16string_view key);
    void createSection(std::u16string_view section);

    std::unique_ptr<TStoreBackEnd> m_backEnd;
    bool m_opened = false;
};
