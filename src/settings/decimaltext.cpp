// SPDX-License-Identifier: MIT
#include "settings/decimaltext.h"

#include <QLocale>

#include <cmath>

namespace {
QLocale decimalLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}
} // namespace

std::optional<double> settingsDecimal(const QString &text)
{
    bool ok = false;
    const double value = decimalLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString settingsDecimalText(double value)
{
    return decimalLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}
