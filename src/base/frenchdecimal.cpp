// SPDX-License-Identifier: MIT
#include "base/frenchdecimal.h"

#include <cmath>

QString frenchDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("—");
    QString text = QString::number(value, 'f', decimals);
    // -0.04 prints as "-0.0": no sign on a zero.
    if (text.startsWith(QLatin1Char('-')) && QString::number(0.0, 'f', decimals) == text.mid(1))
        text.remove(0, 1);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}
