// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QtGlobal>

#include <vector>

// The test points of a survey: where the target is put, one point after the
// other, to measure the beacons' accuracy over the table. Millimetres on
// the table, as everywhere: origin at the corner beside beacon A, x along
// the edge towards beacon B, y into the field.

// More points than this is no survey a team walks through: a grid or a file
// that would give more is refused.
inline constexpr int MostSurveyPoints = 1000;
// Millimetres and milliseconds beyond this are refused, in a points file
// and a saved survey alike: no reading of a table lies a thousand
// kilometres away, and the figures' squared sums stay far from overflowing.
inline constexpr double MostSurveyMagnitude = 1e9;
// The largest points file the caller reads: 1000 points take some 20 kB,
// so this leaves room for long decimals and blank lines, and stops short of
// reading whatever large file was picked by mistake.
inline constexpr qint64 MostSurveyFileBytes = 1024 * 1024;

// A grid over a table `tableWidthMm` along x and `tableDepthMm` along y: a
// point every `stepMm` from `marginMm` up to the far side less the margin,
// on both axes. Rows run along x, the first nearest the beacons' edge;
// each row turns back on the one before (x growing in the first row,
// shrinking in the second, ...), so that the target moves one step from a
// point to the next. Raises EAppError, in French, when the step is not
// above 0, the margin is negative, no point fits between the margins or the
// grid would hold more than MostSurveyPoints.
std::vector<QPointF> gridPoints(double tableWidthMm, double tableDepthMm, double stepMm,
                                double marginMm);

// The points of a CSV file: a first line `x_mm,y_mm`, then one point a line,
// two numbers with a decimal point (`1500`, `-12.5`), none beyond
// MostSurveyMagnitude, and a comma between them, nothing else on the line. Blank lines, CRLF line
// ends and a UTF-8 byte order mark are allowed. Raises EAppError, in French, naming the first line
// it cannot read, or when the file holds no point or more than MostSurveyPoints.
std::vector<QPointF> loadSurveyPoints(const QByteArray &csv);
