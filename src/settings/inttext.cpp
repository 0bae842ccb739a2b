// SPDX-License-Identifier: MIT
#include "settings/inttext.h"

namespace {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isDecimalDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Length of the hexadecimal mark at the start of rest, or 0 when there is none.
// "0x" needs a digit after it to count: "0" alone is a decimal zero.
qsizetype hexMarkLength(QStringView rest)
{
    if (rest.startsWith(u'$') || rest.startsWith(u'x') || rest.startsWith(u'X'))
        return 1;
    if (rest.size() >= 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X'))
        return 2;
    return 0;
}

} // namespace

std::optional<qint32> parseIntText(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == u' ')
        ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }

    const qsizetype markLength = hexMarkLength(text.mid(pos));
    if (markLength > 0) {
        pos += markLength;
        if (pos == text.size())
            return std::nullopt;
        quint64 pattern = 0;
        for (; pos < text.size(); ++pos) {
            const int digit = hexDigitValue(text[pos]);
            if (digit < 0)
                return std::nullopt;
            pattern = pattern * 16 + quint64(digit);
            if (pattern > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // Unsigned arithmetic: the pattern wraps like the 32-bit register it stands for.
        const quint32 bits = negative ? 0u - quint32(pattern) : quint32(pattern);
        return static_cast<qint32>(bits);
    }

    if (pos == text.size())
        return std::nullopt;
    // The magnitude may reach 2^31 only for a negative number.
    const quint64 limit = negative ? quint64(1) << 31 : (quint64(1) << 31) - 1;
    quint64 magnitude = 0;
    for (; pos < text.size(); ++pos) {
        if (!isDecimalDigit(text[pos]))
            return std::nullopt;
        magnitude = magnitude * 10 + quint64(text[pos].unicode() - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    const quint32 bits = negative ? 0u - quint32(magnitude) : quint32(magnitude);
    return static_cast<qint32>(bits);
}
