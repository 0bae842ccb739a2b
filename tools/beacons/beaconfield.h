// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QtGlobal>

// Where the virtual beacons see the target. Field coordinates: both beacons on
// one horizontal line, A at (0, 0), B at (1, 0), y growing into the field.
// Table coordinates, in millimetres: origin at the table's corner beside A, x
// along the edge towards B, y into the field; there the beacons stand where
// they are put and may read more or less than the true bearing.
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
// 0..254 since 0xFF is the end marker. `noiseSteps` is added to the true
// bearing before the rounding, as the beacon's scatter.
quint8 angleByteFor(Side side, FieldPoint target, double noiseSteps = 0.0);

// Where a beacon stands and how it reads: its rotation centre, and how many
// steps it reads more than the true bearing (before the rounding to a byte).
struct TablePose
{
    double x = 0.0;
    double y = 0.0;
    double offsetSteps = 0.0;
};

// Both beacons on the table.
struct TableLayout
{
    TablePose a;
    TablePose b;

    const TablePose &pose(Side side) const { return side == Side::A ? a : b; }
    // How long a field unit is on the table: B.x - A.x.
    double fieldUnitMm() const { return b.x - a.x; }
    // A point in field units laid on the table: both coordinates times the
    // field unit, from the table's corner. With the beacons where the
    // nominal table has them, field and table agree.
    QPointF onTable(FieldPoint point) const;
    FieldPoint inField(QPointF pointMm) const;
};

// A at (0, 0), B at the tool's default distance along the edge, no offsets.
TableLayout nominalTable();

// The angle byte the beacon on `side`, standing at `pose`, reports for a
// target at `target`, both in the same units: A measures from +x turning
// into the field (+y), B from -x; the pose's offset is added to the true
// bearing in steps, then `noiseSteps`, then the sum is rounded to nearest
// and clamped to 0..254. A target behind the beacon's line reads 0, past its
// far side 254.
quint8 angleByteFor(Side side, const TablePose &pose, QPointF target, double noiseSteps = 0.0);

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
