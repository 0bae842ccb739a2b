// SPDX-License-Identifier: MIT
// The settings store's back end over the registry: the location is a key of
// HKEY_CURRENT_USER, each section a subkey of it, each key a value there.
#include "settings/storebackend.h"

#include "base/win32api.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 names are UTF-16");

// Names and texts are UTF-16 on both sides; the registry wants them ended by a NUL.
std::wstring wide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

// A subkey of the location, closed when it goes.
class TSubkey
{
public:
    TSubkey() = default;
    ~TSubkey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    TSubkey(const TSubkey &) = delete;
    TSubkey &operator=(const TSubkey &) = delete;

    HKEY *receiver() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The text of a REG_SZ or REG_EXPAND_SZ value's bytes: the registry keeps
// whatever the writer gave, with or without its ending NUL, and with anything
// after it. The text ends at its first NUL, as Windows' own readers take it.
std::u16string textOf(const std::vector<BYTE> &data)
{
    std::u16string text(data.size() / sizeof(char16_t), u'\0');
    if (!text.empty())
        std::memcpy(text.data(), data.data(), text.size() * sizeof(char16_t));
    const std::size_t end = text.find(u'\0');
    if (end != std::u16string::npos)
        text.resize(end);
    return text;
}

class TRegistryStore final : public TStoreBackEnd
{
public:
    explicit TRegistryStore(std::wstring path) : m_path(std::move(path)) {}

    ~TRegistryStore() override
    {
        if (m_location)
            RegCloseKey(m_location);
    }

    void openLocation() override
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_READ | KEY_WRITE, nullptr, &m_location, nullptr) != ERROR_SUCCESS)
            m_location = nullptr;
    }

    TStoredValue read(std::u16string_view section, std::u16string_view key) override
    {
        TStoredValue stored;
        stored.kind = TStoredValue::Kind::MissingSection;
        TSubkey subkey;
        const LSTATUS opened = openSection(section, KEY_QUERY_VALUE, subkey);
        if (opened == ERROR_FILE_NOT_FOUND)
            return stored;
        // A section there but closed to this user holds data the read cannot obtain.
        if (opened != ERROR_SUCCESS) {
            stored.kind = TStoredValue::Kind::Other;
            stored.size = TStoredValue::UnreadableSize;
            return stored;
        }

        const std::wstring name = wide(key);
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        LSTATUS status;
        // Asked twice when the value grows between the size and the data.
        do {
            DWORD size = 0;
            status = RegQueryValueExW(subkey.get(), name.c_str(), nullptr, &type, nullptr, &size);
            if (status != ERROR_SUCCESS)
                break;
            data.resize(size);
            status =
                RegQueryValueExW(subkey.get(), name.c_str(), nullptr, &type, data.data(), &size);
            data.resize(size);
        } while (status == ERROR_MORE_DATA);

        if (status == ERROR_FILE_NOT_FOUND) {
            stored.kind = TStoredValue::Kind::MissingKey;
            return stored;
        }
        stored.kind = TStoredValue::Kind::Other;
        stored.size = data.size();
        if (status != ERROR_SUCCESS) {
            stored.size = TStoredValue::UnreadableSize;
            return stored;
        }
        switch (type) {
        case REG_SZ:
            stored.kind = TStoredValue::Kind::Text;
            stored.text = textOf(data);
            break;
        case REG_EXPAND_SZ:
            stored.kind = TStoredValue::Kind::ExpandText;
            stored.text = textOf(data);
            break;
        case REG_DWORD:
            // A REG_DWORD of another length than 4 is no number.
            if (data.size() == sizeof(DWORD)) {
                DWORD number = 0;
                std::memcpy(&number, data.data(), sizeof number);
                stored.kind = TStoredValue::Kind::Number;
                stored.number = number;
            }
            break;
        default:
            break;
        }
        return stored;
    }

    bool createSection(std::u16string_view section) override
    {
        if (!m_location)
            return false;
        TSubkey subkey;
        return RegCreateKeyExW(m_location, wide(section).c_str(), 0, nullptr,
                               REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, subkey.receiver(),
                               nullptr) == ERROR_SUCCESS;
    }

    bool setText(std::u16string_view section, std::u16string_view key,
                 std::u16string_view text) override
    {
        const std::wstring value = wide(text);
        // With its ending NUL, as every reader expects.
        return setValue(section, key, REG_SZ, value.c_str(), (value.size() + 1) * sizeof(wchar_t));
    }

    bool setNumber(std::u16string_view section, std::u16string_view key,
                   std::int32_t value) override
    {
        const DWORD number = static_cast<DWORD>(value);
        return setValue(section, key, REG_DWORD, &number, sizeof number);
    }

    bool deleteKey(std::u16string_view section, std::u16string_view key) override
    {
        if (!m_location)
            return false;
        TSubkey subkey;
        const LSTATUS opened = openSection(section, KEY_SET_VALUE, subkey);
        if (opened == ERROR_FILE_NOT_FOUND)
            return true;
        if (opened != ERROR_SUCCESS)
            return false;
        const LSTATUS deleted = RegDeleteValueW(subkey.get(), wide(key).c_str());
        return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
    }

private:
    // A location that could not be opened holds no section.
    LSTATUS openSection(std::u16string_view section, REGSAM access, TSubkey &subkey) const
    {
        if (!m_location)
            return ERROR_FILE_NOT_FOUND;
        return RegOpenKeyExW(m_location, wide(section).c_str(), 0, access, subkey.receiver());
    }

    bool setValue(std::u16string_view section, std::u16string_view key, DWORD type,
                  const void *data, std::size_t size)
    {
        TSubkey subkey;
        return openSection(section, KEY_SET_VALUE, subkey) == ERROR_SUCCESS &&
               RegSetValueExW(subkey.get(), wide(key).c_str(), 0, type,
                              static_cast<const BYTE *>(data),
                              static_cast<DWORD>(size)) == ERROR_SUCCESS;
    }

    std::wstring m_path;
    // Open from the first use until the store goes; none when it could not be opened.
    HKEY m_location = nullptr;
};

} // namespace

std::unique_ptr<TStoreBackEnd> makeUserStoreBackEnd(std::u16string_view organisation,
                                                    std::u16string_view application)
{
    return std::make_unique<TRegistryStore>(L"Software\\" + wide(organisation) + L"\\" +
                                            wide(application));
}
