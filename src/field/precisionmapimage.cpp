// SPDX-License-Identifier: MIT
#include "field/precisionmapimage.h"

#include <algorithm>

namespace {
// Stripes of the nearly parallel band: width in pixels, along the diagonal.
constexpr int HatchPeriodPx = 6;
} // namespace

// The fourth number is the alpha: 110 of 255 lets the field show through, while the nearly
// parallel band takes 170.
QColor precisionBandColour(PrecisionBand band)
{
    switch (band) {
    case PrecisionBand::Under5:
        return {0, 150, 60, 110};
    case PrecisionBand::Under10:
        return {90, 170, 0, 110};
    case PrecisionBand::Under20:
        return {200, 170, 0, 110};
    case PrecisionBand::Under50:
        return {220, 100, 0, 110};
    case PrecisionBand::Beyond:
        return {180, 0, 0, 110};
    case PrecisionBand::NearlyParallel:
        return {200, 0, 200, 170};
    }
    // Reached only by a value outside the bands listed above; the caller then gets an invalid
    // QColor.
    return {};
}

QImage precisionMapImage(const TPrecisionMapFrame &frame, double sdStepsA, double sdStepsB,
                         const TTablePoses &poses)
{
    QImage image(frame.sizePx, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // An empty size gives a null image, returned as it is. The negated test also catches a NaN
    // scale, which "<= 0.0" would let through; the result is then fully transparent.
    if (image.isNull() || !(frame.pixelsPerMm > 0.0))
        return image;
    const int width = image.width();
    const int height = image.height();
    for (int top = 0; top < height; top += PrecisionMapCellPx) {
        for (int left = 0; left < width; left += PrecisionMapCellPx) {
            // The band is worked out once per cell and shared by its pixels.
            const PrecisionBand band =
                precisionMapCellBand(frame, left, top, sdStepsA, sdStepsB, poses);
            const QRgb shade = precisionBandColour(band).rgba();
            // The image format stores colours already multiplied by alpha: red 200 at alpha 110 is
            // stored as about 86.
            const QRgb premultiplied = qPremultiply(shade);
            // Cells at the bottom and right edges are cut short when the size is no multiple of
            // the cell, which keeps the writes inside the image.
            const int bottom = std::min(top + PrecisionMapCellPx, height);
            const int right = std::min(left + PrecisionMapCellPx, width);
            for (int y = top; y < bottom; ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = left; x < right; ++x) {
                    // With a period of 6, sums x + y of 0 to 2 are painted, 3 to 5 left
                    // transparent, 6 to 8 painted again. Image coordinates, not cell ones, keep
                    // the stripes unbroken across cells.
                    const bool stripe = ((x + y) / (HatchPeriodPx / 2)) % 2 == 0;
                    if (band != PrecisionBand::NearlyParallel || stripe)
                        line[x] = premultiplied;
                }
            }
        }
    }
    return image;
}
