// SPDX-License-Identifier: MIT
#include "base/quotedline.h"

#include <algorithm>

QString quotedLine(QByteArrayView line)
{
    // A character takes at most four bytes in UTF-8.
    const qsizetype mostBytes = MostQuotedChars * 4;
    QString text = QString::fromUtf8(line.first(std::min(mostBytes, line.size())));
    if (text.size() <= MostQuotedChars && line.size() <= mostBytes)
        return text;
    text.truncate(MostQuotedChars);
    // Never half a surrogate pair.
    if (text.back().isHighSurrogate())
        text.chop(1);
    return text + QChar(0x2026);
}
