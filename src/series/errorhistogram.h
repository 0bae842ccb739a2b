// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/tableposes.h"
#include "series/plotseries.h"

#include <QPointF>

#include <optional>
#include <vector>

// How far a precision run's positions fall from their mean, as a histogram
// of distances in millimetres, beside what the spread the geometry predicts
// would give for the same readings.

// Each position's distance from the positions' mean, in their order.
std::vector<double> distancesFromMean(const std::vector<QPointF> &positionsMm);

// A two-dimensional normal spread along its own axes: the standard
// deviations along its long and short axes.
struct TPrincipalSpread
{
    double majorSdMm = 0.0;
    double minorSdMm = 0.0;
};

// The predicted spread along its axes (the long one from its 95 % radius,
// the short one from what is left of the variance), for positions measured
// from the mean of `count` of them rather than from the true centre: the
// mean follows the positions, so they stand closer to it by sqrt((n − 1) / n).
// Nothing under two positions, or without any spread.
std::optional<TPrincipalSpread> deviationSpread(const TPredictedSpread &predicted, int count);

// The probability density, per millimetre, of the distance from the centre
// of a two-dimensional normal spread: Rayleigh's when both axes agree, twice
// the normal's on one side when the short axis has no spread at all.
double distanceDensity(double distanceMm, const TPrincipalSpread &spread);

struct TErrorHistogram
{
    // From 0 mm, in bins of a round width.
    THistogram bins;
    // Every position, in a bin or beyond the last.
    int count = 0;
    // The readings a bin of that width would hold at each distance, if the
    // positions spread as predicted (count × bin width × density), over the
    // bins' range; empty without a prediction.
    std::vector<QPointF> expected;
};

// The histogram of the positions' distances from their mean: from 0 to past
// the 99th percentile of the distances, and of the predicted distances when
// there is a prediction, so that the curve shows its tail; at most
// `largestBins` bins, and `curvePoints` points along the curve. Nothing
// without a position.
std::optional<TErrorHistogram> errorHistogram(const std::vector<QPointF> &positionsMm,
                                              const std::optional<TPredictedSpread> &predicted,
                                              int largestBins, int curvePoints);
