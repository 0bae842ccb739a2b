// SPDX-License-Identifier: MIT
#include "app/outsidetext.h"

#include <QTextDocument>

QString menuItemText(const QString &text)
{
    QString shown = text;
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Marked up on purpose, so that the escaped text is what shows; "pre"
    // keeps the line whole as plain text would.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}
