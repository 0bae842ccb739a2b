// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// Where the two bearings meet, in pixels from the centre of beacon A, x to
// the right, y down into the field.
struct TTriangulation
{
    float x = 0; // stored as single precision, as the display uses it
    float y = 0;
    qint32 Rx = 0; // x and y rounded half to even, held to the 32-bit range
    qint32 Ry = 0;
};

// Angle bytes count steps of 1/800 of a turn. The arithmetic runs in extended
// precision with the single-precision stores of the display; an invalid
// operation, a division by zero or an overflow raises EFloatError with the
// run-time's French text. Both angles 0 is 0/0.
TTriangulation triangulate(quint8 angleA, quint8 angleB, float baseline);

// The angle byte in radians, stored as a single.
float angleByteToRadians(quint8 angle);
