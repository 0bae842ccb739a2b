#pragma once

#include <QPixmap>

// The window's picture: a beacon on its mast sweeping its laser, 80 x 70,
// on a transparent background. Also the source of the window icon.
QPixmap beaconEmblem();
