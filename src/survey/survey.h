// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/precision.h"
#include "positioning/replytimes.h"
#include "positioning/tableposes.h"

#include <QPointF>

#include <optional>
#include <vector>

// The accuracy of the beacons over the table: the target put at known test
// points, each read a number of times, and the figures positioning systems
// are compared by (as ISO/IEC 18305 names them): how often a request gives a
// position, how far the positions fall from the truth and in which
// direction, the radii that hold half and 95 % of the errors, and how long
// each beacon takes to answer. Millimetres on the table, milliseconds.
//
// A figure that needs more readings than there are is left out, never
// made up: every one is a std::optional, and none is ever NaN. The figures
// are kept by TSurveyTally (survey/surveytally.h) as the readings come.

// One coordinate of a point that may be missing.
inline std::optional<double> xOf(const std::optional<QPointF> &point)
{
    return point ? std::optional<double>(point->x()) : std::nullopt;
}
inline std::optional<double> yOf(const std::optional<QPointF> &point)
{
    return point ? std::optional<double>(point->y()) : std::nullopt;
}

// One request at a test point.
struct TSurveyReading
{
    // Where the target was placed; nothing when the reading gave no position
    // (a timeout, a failed line, a missing angle, bearings that do not meet
    // in front of both beacons). A position that is not finite counts as
    // none.
    std::optional<QPointF> positionMm;
    // Each beacon's reply time, when its end marker came.
    TReplyTimes replyTimes;
};

struct TSurveyPoint
{
    QPointF trueMm; // finite, as the grid and the points file give it
    std::vector<TSurveyReading> readings;
};

// A symmetric 2 × 2 covariance, [[xx, xy], [xy, yy]], in mm².
struct TCovariance
{
    double xx = 0.0;
    double yy = 0.0;
    double xy = 0.0;
};

// The ellipse expected to hold 95 % of a point's readings if they spread as
// a two-dimensional normal distribution: the precision panel's ellipse, by
// its half-axes, as a plot draws it around the mean.
struct TSurveyEllipse
{
    double semiMajorMm;
    double semiMinorMm;
    // The long axis's direction in degrees from +x turning towards +y, in
    // (-90, 90]; 0 for a circular spread.
    double angleDeg;
};

// The geometry that predicts the spread a point's readings should have: the
// beacons' poses in force, and the standard deviation of each beacon's angle
// noise, by default one step's rounding (whole-step readings of a target
// that stands still hide up to half a step either way).
struct TSurveyGeometry
{
    TTablePoses poses;
    double sdStepsA = RoundingSdSteps;
    double sdStepsB = RoundingSdSteps;
};

struct TSurveyPointFigures
{
    QPointF trueMm;
    int asked = 0;  // readings requested
    int placed = 0; // of them, readings that gave a position
    // placed / asked, in [0, 1]; nothing without a request.
    std::optional<double> availability;

    // From one placed reading on.
    std::optional<QPointF> meanMm;
    std::optional<QPointF> biasMm; // mean less the true position
    // Root mean square of the distances from the true position: bias and
    // scatter together.
    std::optional<double> rmsErrorMm;

    // From two placed readings on: the sample figures (n - 1) of the
    // positions about their mean.
    std::optional<QPointF> sdMm;
    std::optional<TCovariance> covarianceMm2;
    std::optional<TSurveyEllipse> ellipse95;
    // The measured spread over the spread the geometry predicts at the true
    // position for the angle noise of TSurveyGeometry: the root of the sum
    // of the two variances, measured over predicted. About 1 when angle
    // noise alone moves the readings; well above it, something else does (a
    // target that is not still, a loose beacon, reflections). Nothing where
    // the geometry predicts no spread (on the edge between the beacons, or
    // for no angle noise).
    std::optional<double> spreadRatio;
};

struct TSurveyFigures
{
    int pointCount = 0;
    int asked = 0;
    int placed = 0;
    std::optional<double> availability; // placed / asked over all points

    // Over every placed reading of every point, each counting once, of its
    // error: its position less its point's true position.
    std::optional<QPointF> meanErrorMm;            // from one placed reading
    std::optional<TCovariance> errorCovarianceMm2; // sample (n - 1), from two
    std::optional<double> rmsErrorMm;              // root mean square of |error|
    // The smallest radius that holds at least 50 % (CEP) and 95 % (CE95) of
    // the errors' lengths: the nearest-rank percentile, the k-th smallest
    // length with k = ceil(p × n / 100), so that no interpolation makes up a
    // radius no reading had. From one placed reading.
    std::optional<double> cepMm;
    std::optional<double> ce95Mm;

    // Each beacon's mean reply time over every reading whose time it gave,
    // whether or not the reading placed the target: the other beacon's
    // timeout does not make this one slower.
    std::optional<double> meanReplyMsA;
    std::optional<double> meanReplyMsB;

    std::vector<TSurveyPointFigures> points; // in the order they were given
};
