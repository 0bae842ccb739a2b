// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/fieldgeometry.h"

// The field as the window lays it out at its design size: 401 pixels
// between the beacons' centres, beacon A's at (30, 28). The pixel columns
// read as the window's own log reads them.
inline const TFieldGeometry DesignField{401.0f, QPoint(30, 28)};
