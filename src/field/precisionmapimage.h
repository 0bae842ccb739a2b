// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/precisionmap.h"

#include <QColor>
#include <QImage>

// The precision map as an image of frame.sizePx, transparent where nothing
// is shaded; the nearly parallel band is hatched.
QImage precisionMapImage(const TPrecisionMapFrame &frame, double sdStepsA, double sdStepsB,
                         const TTablePoses &poses);

// A band's shade, translucent over the black field; the hatching of the
// nearly parallel band is drawn in its colour one stripe in two.
QColor precisionBandColour(PrecisionBand band);
