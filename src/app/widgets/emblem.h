// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QSize>

class QPainter;

// The emblem's own size, in the units paintBeaconEmblem() draws in.
inline constexpr QSize BeaconEmblemSize(80, 70);

// The window's picture: a beacon on its mast sweeping its laser, 80 x 70,
// on a transparent background. Also the source of the window icon.
QPixmap beaconEmblem();

// Draws the emblem in BeaconEmblemSize units through the painter's transform,
// so that the desktop icons scale the drawing itself rather than its pixels.
void paintBeaconEmblem(QPainter &p);
