// SPDX-License-Identifier: MIT
#pragma once

#include "base/beaconposes.h"

#include <QPointF>

#include <optional>

// `steps` brought into (-400, 400], a half turn either way.
double wrappedSteps(double steps);

// How the bearing of a target at `offset` from a beacon's rotation centre
// turns as the target moves: its gradient, in radians per millimetre. B
// counts from -x, so its bearing turns the other way. Not defined on the
// centre itself.
QPointF bearingGradient(BeaconSide side, QPointF offset);

// Before any calibration: A at (0, 0), B at (distance, 0), zeros along the
// edge.
TTablePoses nominalPoses(int baselineMm);

// The true bearing, in steps, at which the beacon standing at `pose` sees
// `pointMm`, as that beacon counts, in (-400, 400]; the offset is not added.
// Nothing for a point on the rotation centre itself.
std::optional<double> bearingSteps(BeaconSide side, const TBeaconPose &pose, QPointF pointMm);

// Where the two bearings meet, for readings of `stepsA` and `stepsB` (the
// offsets taken off first). Nothing when the bearings are parallel or along
// one line, or meet behind either beacon.
std::optional<QPointF> positionOnTable(double stepsA, double stepsB, const TTablePoses &poses);

// The angle, in degrees in [0, 90], at which the two bearings cross at
// `pointMm`; nothing for a point on a rotation centre.
std::optional<double> crossingAngleDeg(QPointF pointMm, const TTablePoses &poses);

// The spread of positions that independent normal noise of `sdStepsA` and
// `sdStepsB` on the two readings gives around the readings (`stepsA`,
// `stepsB`), carried through the Jacobian of the position with respect to
// the two angles.
struct TPredictedSpread
{
    double sdXMm;
    double sdYMm;
    // Half the long axis of the ellipse expected to hold 95 % of the
    // positions: the radius the precision map shades by.
    double radius95Mm;
};
std::optional<TPredictedSpread> predictedSpread(double stepsA, double stepsB, double sdStepsA,
                                                double sdStepsB, const TTablePoses &poses);

// The same at a point of the table: the readings the beacons would give for
// a target there.
std::optional<TPredictedSpread> predictedSpreadAt(QPointF pointMm, double sdStepsA, double sdStepsB,
                                                  const TTablePoses &poses);

// The precision map's bands, by the 95 % radius: under 5, 10, 20 and 50 mm,
// and beyond; where the bearings cross at less than NearlyParallelDeg, or
// give no position, the map marks the place apart.
enum class PrecisionBand { Under5, Under10, Under20, Under50, Beyond, NearlyParallel };
inline constexpr double NearlyParallelDeg = 10.0;
PrecisionBand precisionBandAt(QPointF pointMm, double sdStepsA, double sdStepsB,
                              const TTablePoses &poses);

// One step's rounding as a standard deviation: a step is uniform over its
// width, sd = 1 / sqrt(12) steps.
inline constexpr double RoundingSdSteps = 0.28867513459481287;
