// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/tableposes.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

// The field shaded by the precision the geometry allows: each cell of
// CellPx pixels takes the band of its centre's predicted 95 % error radius
// for the given angle spread; where the bearings are nearly parallel the
// cells are hatched instead. `originPx` is the table's origin in the image's
// pixels.
struct TPrecisionMapFrame
{
    QSize sizePx;
    QPointF originPx;
    double pixelsPerMm = 0.0;
};

QImage precisionMapImage(const TPrecisionMapFrame &frame, double sdStepsA, double sdStepsB,
                         const TTablePoses &poses);

inline constexpr int PrecisionMapCellPx = 3;

// A band's shade, translucent over the black field; the hatching of the
// nearly parallel band is drawn in its colour one stripe in two.
QColor precisionBandColour(PrecisionBand band);
// "< 5 mm", "5 à 10 mm", …, "Relèvements presque parallèles".
QString precisionBandText(PrecisionBand band);
