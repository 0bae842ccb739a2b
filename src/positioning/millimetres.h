// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <QtGlobal>

#include <optional>

// Where the two bearings meet, in millimetres from the rotation centre of
// beacon A (x to the right, towards B; y into the field), for beacons
// `baselineMm` apart. The same geometry as the pixel triangulation, worked
// out in double precision from the angle bytes themselves, never from a
// rounded pixel. Bearings that do not meet in the field give nothing: both
// along the baseline (both angles 0), parallel (angles adding up to half a
// turn), or parting (more than half a turn), whose lines cross only behind
// the beacons.
std::optional<QPointF> positionMm(quint8 angleA, quint8 angleB, int baselineMm);
