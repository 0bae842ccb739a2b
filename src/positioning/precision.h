// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <QtGlobal>

#include <optional>
#include <vector>

// The precision of the beacons measured over a run of readings of a target
// that stands still: where the readings gather, how far they spread, and,
// when the operator knows where the target really is, how far off they are.
// Positions are in millimetres from the centre of beacon A, x along the
// baseline towards beacon B, y into the field (away from the beacons).

struct PrecisionReading
{
    double xMm;
    double yMm;
    quint8 angleA;
    quint8 angleB;
};

// The ellipse expected to hold 95 % of the readings, if they spread as a
// two-dimensional normal distribution with the sample's covariance.
struct PrecisionEllipse
{
    double longAxisMm; // full axes, not semi-axes
    double shortAxisMm;
    // The long axis's direction in degrees from +x, in (-90, 90]. It turns
    // from +x towards +y: with y growing into the field, that is clockwise as
    // the field is drawn. A circular spread has no direction; it reads 0.
    double angleDeg;
};

struct PrecisionSummary
{
    int count = 0;
    std::optional<QPointF> meanMm;    // from one reading on
    std::optional<double> meanStepsA; // mean of the angle bytes, from one on
    std::optional<double> meanStepsB;
    std::optional<QPointF> sdMm;             // sample standard deviation (n - 1), from two on
    std::optional<PrecisionEllipse> ellipse; // from two readings on
    std::optional<double> sdStepsA;          // sample sd of the angle bytes, from two on
    std::optional<double> sdStepsB;
};

PrecisionSummary summarise(const std::vector<PrecisionReading> &readings);

// The 95 % ellipse of the sample covariance [[xx, xy], [xy, yy]].
PrecisionEllipse precisionEllipseOf(double xx, double yy, double xy);

// The angle spread, in steps, that a run's prediction carries through the
// geometry, for the expected spread and the precision map alike: the run's
// own sample sd of each beacon, but never below one step's rounding, since
// whole-step bytes that never change still hide up to half a step either
// way; one step's rounding for both until the run has two readings.
struct PredictionSpread
{
    double sdStepsA;
    double sdStepsB;
    bool measured; // from the run, not the rounding alone
};
PredictionSpread predictionSpread(const PrecisionSummary &summary);

struct BiasRms
{
    double biasMm; // from the true point to the readings' mean
    double rmsMm;  // root mean square of the readings' distances from the true point
};

// Empty without readings.
std::optional<BiasRms> biasAndRms(const std::vector<PrecisionReading> &readings, QPointF trueMm);
