#include "console/qvLinePrefix.h"

namespace {
const QString PrefixSeparator = QStringLiteral(" : ");
}

QString linePrefix(TPrefixType kind, const QDateTime &now, const QLocale &locale)
{
    switch (kind) {
    case ptNone:
        return {};
    case ptTime:
        return locale.toString(now.time(), QLocale::LongFormat) + PrefixSeparator;
    case ptDateTime: {
        QString text = locale.toString(now.date(), QLocale::ShortFormat);
        const QTime time = now.time();
        // Midnight shows as the bare date, as a date-and-time text does.
        if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
            text += QLatin1Char(' ') + locale.toString(time, QLocale::LongFormat);
        return text + PrefixSeparator;
    }
    }
    return {};
}
