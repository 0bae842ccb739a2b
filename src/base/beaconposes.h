// SPDX-License-Identifier: MIT
#pragma once

// The beacons on the table. Millimetres are on the table: origin at the
// corner beside beacon A, x along the edge towards beacon B, y into the
// field. Each beacon has a pose, its rotation centre and how many steps it
// reads more than the true bearing from there. A counts its bearings from
// the direction of +x turning into the field, B from the direction of -x
// turning into the field, 800 steps a turn.

enum class BeaconSide { A, B };

struct TBeaconPose
{
    double xMm = 0.0;
    double yMm = 0.0;
    double offsetSteps = 0.0;
};

struct TTablePoses
{
    TBeaconPose a;
    TBeaconPose b;
};

// A calibration in force: the beacons' poses fitted to known points.
struct TCalibration
{
    TTablePoses poses;
    // Root mean square of all the angle residuals at the fitted poses.
    double residualSteps = 0.0;
    int pointCount = 0;
};
