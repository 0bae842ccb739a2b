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
