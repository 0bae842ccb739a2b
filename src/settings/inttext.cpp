// SPDX-License-Identifier: MIT
#include "settings/inttext.h"

namespace {

int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool isDecimalDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Length of the hexadecimal mark at the start of rest, or 0 when there is none.
// "0x" needs a digit after it to count: "0" alone is a decimal zero.
std::size_t hexMarkLength(std::u16string_view rest)
{
    if (rest.empty())
        return 0;
    if (rest[0] == u'$' || rest[0] == u'x' || rest[0] == u'X')
        return 1;
    if (rest.size() >= 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X'))
        return 2;
    return 0;
}

} // namespace

std::optional<std::int32_t> parseIntText(std::u16string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == u' ')
        ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }

    const std::size_t markLength = hexMarkLength(text.substr(pos));
    if (markLength > 0) {
        pos += markLength;
        if (pos == text.size())
            return std::nullopt;
        std::uint64_t pattern = 0;
        for (; pos < text.size(); ++pos) {
            const int digit = hexDigitValue(text[pos]);
            if (digit < 0)
                return std::nullopt;
            pattern = pattern * 16 + std::uint64_t(digit);
            if (pattern > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // Unsigned arithmetic: the pattern wraps like the 32-bit register it stands for.
        const std::uint32_t bits = negative ? 0u - std::uint32_t(pattern) : std::uint32_t(pattern);
        return static_cast<std::int32_t>(bits);
    }

    if (pos == text.size())
        return std::nullopt;
    // The magnitude may reach 2^31 only for a negative number.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 31 : (std::uint64_t(1) << 31) - 1;
    std::uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        if (!isDecimalDigit(text[pos]))
            return std::nullopt;
        magnitude = magnitude * 10 + std::uint64_t(text[pos] - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    const std::uint32_t bits = negative ? 0u - std::uint32_t(magnitude) : std::uint32_t(magnitude);
    return static_cast<std::int32_t>(bits);
}
