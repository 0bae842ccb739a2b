// SPDX-License-Identifier: MIT
#include "console/qvLinePrefix.h"

namespace {
const QString PrefixSeparator = QStringLiteral(" : ");

void chopTrailingBlanks(QString &text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
}

// Where the run of the letter at `start` ends.
qsizetype endOfRun(const QString &format, qsizetype start)
{
    qsizetype end = start + 1;
    while (end < format.size() && format.at(end) == format.at(start))
        ++end;
    return end;
}

// The bracket that closes `opening`, or a null character when it opens none.
QChar closingBracketOf(QChar opening)
{
    if (opening == QLatin1Char('('))
        return QLatin1Char(')');
    if (opening == QLatin1Char('['))
        return QLatin1Char(']');
    return {};
}

QString timeText(const QDateTime &now, const QLocale &locale)
{
    return locale.toString(now, longTimeFormatWithoutZone(locale));
}
} // namespace

QString longTimeFormatWithoutZone(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            // A doubled quote inside a quoted text toggles twice: still quoted.
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted || (c != QLatin1Char('t') && c != QLatin1Char('B'))) {
            out += c;
            continue;
        }
        const qsizetype runEnd = endOfRun(format, i);
        if (c == QLatin1Char('B')) {
            // The day period ("下午" in zh_TW) is no letter of Qt's: it would
            // print a bare "B", and "h" the hours up to 23. Morning or
            // afternoon is the nearest Qt has.
            out += QStringLiteral("AP");
            i = runEnd - 1;
            continue;
        }
        // The zone, with the blanks before it, the brackets some locales put
        // around it, and the comma that sets it off in others.
        i = runEnd - 1;
        chopTrailingBlanks(out);
        if (!out.isEmpty() && i + 1 < format.size() &&
            format.at(i + 1) == closingBracketOf(out.back())) {
            out.chop(1);
            chopTrailingBlanks(out);
            ++i;
        }
        if (out.endsWith(QLatin1Char(','))) {
            out.chop(1);
            chopTrailingBlanks(out);
        }
        // At the front, the blanks after it go too.
        if (out.isEmpty())
            while (i + 1 < format.size() && format.at(i + 1).isSpace())
                ++i;
    }
    return out;
}

QString linePrefix(TPrefixType kind, const QDateTime &now, const QLocale &locale)
{
    switch (kind) {
    case ptNone:
        return {};
    case ptTime:
        return timeText(now, locale) + PrefixSeparator;
    case ptDateTime: {
        QString text = locale.toString(now.date(), QLocale::ShortFormat);
        const QTime time = now.time();
        // Midnight shows as the bare date, as a date-and-time text does.
        if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
            text += QLatin1Char(' ') + timeText(now, locale);
        return text + PrefixSeparator;
    }
    }
    return {};
}
