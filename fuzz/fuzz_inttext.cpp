// SPDX-License-Identifier: MIT
// A settings integer text, as the store reads every integer setting: the
// input as UTF-16 text and as Latin-1 text. Every text that has the form of
// a number reads as the number a plain reading of its digits gives, every
// other text reads as none, and a number read writes back as decimal and as
// a hexadecimal pattern that read again the same.
#include "fuzzcheck.h"

#include "settings/inttext.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

bool isDecimalDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c)
{
    return isDecimalDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// What the text should read as, worked out apart from the parser: a whole
// match of ` *[+-]?(\$|x|X|0x|0X)[0-9a-fA-F]+` taken as a 32-bit pattern,
// or of ` *[+-]?[0-9]+` within the 32-bit range, else nothing.
std::optional<std::int32_t> expected(std::u16string_view text)
{
    std::size_t pos = text.find_first_not_of(u' ');
    if (pos == std::u16string_view::npos)
        return std::nullopt;
    bool negative = false;
    if (text[pos] == u'+' || text[pos] == u'-')
        negative = text[pos++] == u'-';
    std::u16string_view rest = text.substr(pos);
    bool hex = false;
    if (rest.size() >= 3 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X')) {
        hex = true;
        rest.remove_prefix(2);
    } else if (!rest.empty() && (rest[0] == u'$' || rest[0] == u'x' || rest[0] == u'X')) {
        hex = true;
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return std::nullopt;
    std::string digits;
    for (const char16_t c : rest) {
        if (!(hex ? isHexDigit(c) : isDecimalDigit(c)))
            return std::nullopt;
        digits += char(c);
    }
    // Leading zeros never count towards the range.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    const std::string significant = digits.substr(first);
    if (significant.size() > 16)
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(
        significant.data(), significant.data() + significant.size(), magnitude, hex ? 16 : 10);
    FUZZ_CHECK(error == std::errc() && end == significant.data() + significant.size());
    if (hex) {
        if (magnitude > 0xFFFFFFFFu)
            return std::nullopt;
        const auto bits = std::uint32_t(magnitude);
        return std::int32_t(negative ? 0u - bits : bits);
    }
    const std::int64_t value = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return std::int32_t(value);
}

std::u16string ascii(const std::string &text)
{
    return std::u16string(text.begin(), text.end());
}

void check(std::u16string_view text)
{
    const std::optional<std::int32_t> read = parseIntText(text);
    FUZZ_CHECK(read == expected(text));
    if (!read)
        return;
    FUZZ_CHECK(parseIntText(ascii(std::to_string(*read))) == read);
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "$%08X", unsigned(std::uint32_t(*read)));
    FUZZ_CHECK(parseIntText(ascii(pattern)) == read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::u16string utf16;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        utf16 += char16_t(data[i] | (data[i + 1] << 8));
    check(utf16);
    std::u16string latin1;
    for (std::size_t i = 0; i < size; ++i)
        latin1 += char16_t(data[i]);
    check(latin1);
    return 0;
}
