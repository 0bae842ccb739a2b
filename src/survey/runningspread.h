// SPDX-License-Identifier: MIT
#pragma once

#include "survey/survey.h"

#include <QPointF>

#include <optional>

// The mean and the sample covariance of two-dimensional values taken one at
// a time, by Welford's updates: deviations from the running mean rather
// than differences of large sums, so that values metres out that vary by
// millimetres keep their spread. Two such spreads merge into the spread of
// both (Chan's combination).
class TRunningSpread
{
public:
    void add(QPointF value);
    void merge(const TRunningSpread &other);

    int count() const { return m_count; }
    // From one value on.
    std::optional<QPointF> mean() const;
    // The sample covariance (n - 1), from two values on.
    std::optional<TCovariance> covariance() const;

private:
    int m_count = 0;
    QPointF m_mean;
    // Sums of the products of the deviations from the mean.
    double m_xx = 0.0;
    double m_yy = 0.0;
    double m_xy = 0.0;
};
