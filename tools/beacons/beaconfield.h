// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Where the virtual beacons see the target. Field coordinates: both beacons on
// one horizontal line, A at (0, 0), B at (1, 0), y growing into the field.
namespace beacons {

enum class Side { A, B };

// The largest angle a beacon sends: 0xFF is the end marker.
inline constexpr quint8 LargestAngle = 0xFE;

struct FieldPoint
{
    double x = 0.5;
    double y = 0.5;
};

// The angle byte the beacon on `side` reports for a target at `target`: A
// measures from the direction of B turning into the field, B from the
// direction of A; steps of 1/800 of a turn, rounded to nearest, clamped to
// 0..254 since 0xFF is the end marker.
quint8 angleByteFor(Side side, FieldPoint target);

// The angle byte `offset` steps away, held to 0..254: the end marker is never
// an angle, and wrapping round would throw a reading across the field.
quint8 shiftedAngle(quint8 angle, int offset);

// The slow loop the target follows in the demo: an ellipse around (0.5, 0.6)
// taking LoopPeriodMs per lap, starting at its right-most point.
inline constexpr qint64 LoopPeriodMs = 20000;
FieldPoint loopPosition(qint64 elapsedMs);

// The bytes of a burst of `count` arbitrary bytes: every byte value turns up
// once per 256, the end marker included, in a scrambled order.
QByteArray burstBytes(int count);

} // namespace beacons
