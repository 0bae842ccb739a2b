// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

// Reads a settings text as a 32-bit signed integer: leading spaces, an
// optional sign, then decimal digits within the 32-bit range, or hexadecimal
// digits after "$", "x", "X", "0x" or "0X" taken as a 32-bit pattern (a sign
// before the mark negates it). Nothing may follow the digits. Gives nothing
// when the text is not such a number, so the caller falls back on its default.
// Plain C++, so that the Windows back ends build and are tested without Qt.
std::optional<std::int32_t> parseIntText(std::u16string_view text);

// Qt's strings (QString, QStringView) hand over their UTF-16 as it is.
template <typename QtString, typename = decltype(std::declval<const QtString &>().utf16())>
std::optional<std::int32_t> parseIntText(const QtString &text)
{
    return parseIntText(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                            static_cast<std::size_t>(text.size())));
}
