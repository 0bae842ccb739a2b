// SPDX-License-Identifier: MIT
#include "console/qvLinePrefix.h"

namespace {
const QString PrefixSeparator = QStringLiteral(" : ");

void chopTrailingBlanks(QString &text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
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
        if (quoted || c != QLatin1Char('t')) {
            out += c;
            continue;
        }
        // The zone: a run of "t", with the blanks before it and the
        // parentheses some locales put around it.
        while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
            ++i;
        chopTrailingBlanks(out);
        if (out.endsWith(QLatin1Char('(')) && i + 1 < format.size() &&
            format.at(i + 1) == QLatin1Char(')')) {
            out.chop(1);
            chopTrailingBlanks(out);
            ++i;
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
