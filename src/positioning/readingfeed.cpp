// SPDX-License-Identifier: MIT
#include "positioning/readingfeed.h"

#include "base/saturate.h"
#include "positioning/millimetres.h"
#include "positioning/triangulation.h"

#include <algorithm>
#include <cmath>

// Works out where a reading puts the target, in field pixels and in table millimetres, and emits
// the result once for every listener. publish builds the record and place fills it from the two
// angles. The function here picks the geometry: the calibrated poses when there are some,
// otherwise the distance alone.
std::optional<QPointF> tablePositionMm(quint8 angleA, quint8 angleB,
                                       const std::optional<TTablePoses> &calibrated, int distanceMm)
{
    if (calibrated)
        return positionOnTable(angleA, angleB, *calibrated);
    return positionMm(angleA, angleB, distanceMm);
}

TReadingFeed::TReadingFeed(TTableSource &table, QObject *parent) : QObject(parent), m_table(table)
{}

void TReadingFeed::publish(const TReading &reading)
{
    TPlacedReading placed{reading, false, std::nullopt, std::nullopt};
    std::exception_ptr failure = reading.failure;
    if (reading.complete()) {
        try {
            if (reading.angleA && reading.angleB)
                place(placed, *reading.angleA, *reading.angleB);
            placed.shown = true;
        } catch (...) {
            // Held instead of left to propagate, so that the signal still goes out, with shown
            // false, before the rethrow at the end.
            failure = std::current_exception();
        }
    }
    Q_EMIT published(placed);
    if (failure)
        std::rethrow_exception(failure);
}

void TReadingFeed::place(TPlacedReading &placed, quint8 angleA, quint8 angleB)
{
    // Raises before anything is placed.
    const TTriangulation at = triangulate(angleA, angleB, m_geometry.baseline);
    // Poses and distance are read once each, so the millimetres and the pixel scale below rest on
    // the same values.
    const std::optional<TTablePoses> calibrated = m_table.calibratedPoses();
    const int distanceMm = m_table.distanceMm();
    placed.mm = tablePositionMm(angleA, angleB, calibrated, distanceMm);
    placed.pixels = QPoint(at.Rx, at.Ry);
    // A calibration in force moves the target to where it places it.
    if (calibrated && placed.mm) {
        const double scale = pixelsPerMm(m_geometry, distanceMm);
        placed.pixels =
            QPoint(saturatedPixel(placed.mm->x() * scale), saturatedPixel(placed.mm->y() * scale));
    }
}
