// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/tableposes.h"

#include <QPointF>
#include <QSize>
#include <QString>

// The field shaded by the precision the geometry allows: each cell of
// CellPx pixels takes the band of its centre's predicted 95 % error radius
// for the given angle spread; where the bearings are nearly parallel the
// cells are marked apart. `originPx` is the table's origin in the map's
// pixels.
struct TPrecisionMapFrame
{
    QSize sizePx;
    QPointF originPx;
    double pixelsPerMm = 0.0;
};

inline constexpr int PrecisionMapCellPx = 3;

// The band of the cell whose top-left pixel is (`left`, `top`).
PrecisionBand precisionMapCellBand(const TPrecisionMapFrame &frame, int left, int top,
                                   double sdStepsA, double sdStepsB, const TTablePoses &poses);

// "< 5 mm", "5 à 10 mm", …, "Relèvements presque parallèles".
QString precisionBandText(PrecisionBand band);
