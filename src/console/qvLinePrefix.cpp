#include "console/qvLinePrefix.h"

namespace {
const QString PrefixSeparator = QStringLiteral(" : ");

// Formatted from the date-time rather than its bare QTime, which would name
// every zone "UTC" in the formats that show one.
QString timeText(const QDateTime &now, const QLocale &locale)
{
    return locale.toString(now, locale.timeFormat(QLocale::LongFormat));
}
} // namespace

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
