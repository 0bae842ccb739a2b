// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>

// The field as the triangulation sees it, worked out once per resize:
// pixels between the two beacon markers, and the centre of beacon A's
// marker, where positions count from.
struct TFieldGeometry
{
    float baseline = 0.0f;
    QPoint origin;
};

// The field's scale for beacons `distanceMm` apart: the same angles place
// the target at the same spot whatever the scale, so one factor carries
// millimetres to the field's pixels.
inline double pixelsPerMm(const TFieldGeometry &geometry, int distanceMm)
{
    return double(geometry.baseline) / double(distanceMm);
}
