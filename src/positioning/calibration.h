// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/tableposes.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

// The beacons' poses fitted to known points of the table. Each point is
// the mean reading of each beacon for a target at a known place. One point
// fixes the two offsets (the beacons at their nominal places), two also the
// distance between the beacons (B on the edge), three or more each beacon's
// rotation centre and offset. The fit is least squares on the angle
// residuals in steps; each beacon's equations are its own.

struct TCalibrationPoint
{
    double stepsA;
    double stepsB;
    QPointF trueMm;
};

struct TCalibrationFit
{
    std::optional<TCalibration> calibration;
    // Why the points cannot fix what they are asked for, in French, for
    // the operator; empty when the fit succeeded.
    QString refusal;
};

// `baselineMm` is the distance in use: where B stands with one point, and
// where its fit starts from.
TCalibrationFit fitCalibration(const std::vector<TCalibrationPoint> &points, int baselineMm);
