// SPDX-License-Identifier: MIT
#pragma once

#include "base/frenchdecimal.h"
#include "positioning/calibration.h"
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

// "Attendu : x = 11,9 mm, y = 7,1 mm", the spread the geometry predicts;
// "Attendu : —" without one.
QString expectedSpreadLine(const std::optional<TPredictedSpread> &spread);
// The spread predicted for a run: its own angle spread, never below one
// step's rounding (predictionSpread), carried through the geometry at its
// mean angles. Nothing before two readings.
std::optional<TPredictedSpread> expectedSpread(const PrecisionSummary &summary,
                                               const TTablePoses &poses);
// "Points d'étalonnage : 3"
QString calibrationPointsLine(int count);
// One line per beacon, then the residual:
// "Balise A : x = −41 mm, y = −38 mm, décalage +2,42 pas", "Résidu : 0,09 pas".
// Negative figures take the minus sign, and the offset always its sign.
QStringList calibrationLines(const TCalibration &calibration);

// Millimetres as the operator types them: whole or decimal, with a comma or
// a dot, maybe negative. Empty, or not a number, gives nothing.
std::optional<double> millimetresFromText(const QString &text);
