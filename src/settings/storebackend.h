// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// What one key of the store holds, as the platform keeps it.
struct TStoredValue
{
    enum class Kind {
        MissingSection,
        MissingKey,
        Text,       // REG_SZ; every value of a QSettings file that reads as one text
        ExpandText, // REG_EXPAND_SZ
        Number,     // REG_DWORD
        // Several values in one line of a QSettings file (a comma list with an
        // item of another type): no number, and not one text either.
        ValueList,
        Other, // any other type, known by its size
    };

    Kind kind = Kind::MissingKey;
    std::u16string text;    // Text, ExpandText
    std::uint32_t number{}; // Number
    std::size_t size{};     // ExpandText, ValueList, Other: how many bytes it holds

    // For a value that is there but cannot be read at all: the read reports
    // that it could not obtain the data.
    static constexpr std::size_t UnreadableSize = static_cast<std::size_t>(-1);
};

// The platform's side of the settings store: a location holding sections
// (registry subkeys, QSettings groups) that hold keys. Plain C++ with no Qt, so
// that each platform's twin builds and is tested on its own. The rules of
// what a read gives and a write does live in storerules.h, over these calls.
class TStoreBackEnd
{
public:
    virtual ~TStoreBackEnd() = default;

    // Opens the location for reading and writing, creating it empty when
    // missing (no section in it). Called once, at the store's first use. A
    // location that cannot be opened is reported nowhere: its reads then find
    // no section and its writes are refused.
    virtual void openLocation() = 0;
    virtual TStoredValue read(std::u16string_view section, std::u16string_view key) = 0;
    // Makes the section when missing; false when it cannot be made.
    virtual bool createSection(std::u16string_view section) = 0;
    // The writes answer false when the system refuses them; the section exists.
    virtual bool setText(std::u16string_view section, std::u16string_view key,
                         std::u16string_view text) = 0;
    virtual bool setNumber(std::u16string_view section, std::u16string_view key,
                           std::int32_t value) = 0;
    // True once the key is gone, also when it was never there.
    virtual bool deleteKey(std::u16string_view section, std::u16string_view key) = 0;
};

// The current user's store of this platform for an application of an
// organisation: the registry key Software\<organisation>\<application> of
// HKEY_CURRENT_USER on Windows, the QSettings file elsewhere. Opens nothing yet.
std::unique_ptr<TStoreBackEnd> makeUserStoreBackEnd(std::u16string_view organisation,
                                                    std::u16string_view application);
