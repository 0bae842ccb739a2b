// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/precision.h"

#include <QString>
#include <QStringList>

#include <optional>

// The precision panel's lines, in French number style whatever the user's
// locale: a decimal comma, millimetres to one decimal, steps and degrees to
// two, the ASCII hyphen-minus for negatives, "—" where a figure needs more
// readings.

// Count, mean, standard deviation, ellipse and angles, one line each.
QStringList precisionLines(const PrecisionSummary &summary);
// "Position réelle : x = 1500,0 mm, y = -20,5 mm"
QString truePositionLine(QPointF trueMm);
// "Biais : 3,1 mm — erreur quadratique : 5,2 mm"
QString biasLine(const BiasRms &bias);

// `value` with `decimals` decimals and a decimal comma; a value that rounds
// to zero has no sign, and one that is not finite reads "—".
QString frenchDecimal(double value, int decimals);

// Millimetres as the operator types them: whole or decimal, with a comma or
// a dot, maybe negative. Empty, or not a number, gives nothing.
std::optional<double> millimetresFromText(const QString &text);
