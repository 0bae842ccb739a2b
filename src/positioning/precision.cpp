// SPDX-License-Identifier: MIT
#include "positioning/precision.h"

#include "positioning/tableposes.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// The 95 % quantile of the chi-square distribution with two degrees of
// freedom, -2 ln 0.05: the squared Mahalanobis radius of the 95 % ellipse.
const double ChiSquare95TwoDof = -2.0 * std::log(0.05);

double sampleSd(double sumOfSquaredDeviations, int count)
{
    return std::sqrt(sumOfSquaredDeviations / (count - 1));
}

double byteSampleSd(const std::vector<PrecisionReading> &readings, quint8 PrecisionReading::*byte)
{
    double sum = 0.0;
    for (const PrecisionReading &r : readings)
        sum += r.*byte;
    const double mean = sum / double(readings.size());
    double squares = 0.0;
    for (const PrecisionReading &r : readings)
        squares += (r.*byte - mean) * (r.*byte - mean);
    return sampleSd(squares, int(readings.size()));
}

} // namespace

// The symmetric covariance [[xx, xy], [xy, yy]] in closed form: eigenvalues
// m +- r with m the half trace and r = hypot((xx - yy) / 2, xy), which stays
// accurate where xx and yy are close; the long axis's direction is half the
// angle of the vector (xx - yy, 2 xy).
PrecisionEllipse precisionEllipseOf(double xx, double yy, double xy)
{
    const double halfTrace = (xx + yy) / 2.0;
    const double radius = std::hypot((xx - yy) / 2.0, xy);
    const double larger = halfTrace + radius;
    // Points on a line leave a rounding residue of either sign here: the
    // spread across the line is nothing.
    const double smaller = std::max(0.0, halfTrace - radius);

    double angle = qRadiansToDegrees(0.5 * std::atan2(2.0 * xy, xx - yy));
    // atan2 gives (-180, 180]; an axis at -90 is the same as one at 90.
    if (angle <= -90.0)
        angle += 180.0;
    return {2.0 * std::sqrt(ChiSquare95TwoDof * larger),
            2.0 * std::sqrt(ChiSquare95TwoDof * smaller), angle};
}

PrecisionSummary summarise(const std::vector<PrecisionReading> &readings)
{
    PrecisionSummary summary;
    summary.count = int(readings.size());
    if (readings.empty())
        return summary;

    // Two passes: deviations from the mean, not differences of large sums,
    // since readings a few metres out vary by millimetres.
    double sumX = 0.0;
    double sumY = 0.0;
    double sumA = 0.0;
    double sumB = 0.0;
    for (const PrecisionReading &r : readings) {
        sumX += r.xMm;
        sumY += r.yMm;
        sumA += r.angleA;
        sumB += r.angleB;
    }
    const double n = double(readings.size());
    const QPointF mean(sumX / n, sumY / n);
    summary.meanMm = mean;
    summary.meanStepsA = sumA / n;
    summary.meanStepsB = sumB / n;
    if (readings.size() < 2)
        return summary;

    double xx = 0.0;
    double yy = 0.0;
    double xy = 0.0;
    for (const PrecisionReading &r : readings) {
        const double dx = r.xMm - mean.x();
        const double dy = r.yMm - mean.y();
        xx += dx * dx;
        yy += dy * dy;
        xy += dx * dy;
    }
    summary.sdMm = QPointF(sampleSd(xx, summary.count), sampleSd(yy, summary.count));
    summary.ellipse = precisionEllipseOf(xx / (n - 1), yy / (n - 1), xy / (n - 1));
    summary.sdStepsA = byteSampleSd(readings, &PrecisionReading::angleA);
    summary.sdStepsB = byteSampleSd(readings, &PrecisionReading::angleB);
    return summary;
}

PredictionSpread predictionSpread(const PrecisionSummary &summary)
{
    if (!summary.sdStepsA || !summary.sdStepsB)
        return {RoundingSdSteps, RoundingSdSteps, false};
    return {std::max(*summary.sdStepsA, RoundingSdSteps),
            std::max(*summary.sdStepsB, RoundingSdSteps), true};
}

std::optional<BiasRms> biasAndRms(const std::vector<PrecisionReading> &readings, QPointF trueMm)
{
    if (readings.empty())
        return std::nullopt;
    double sumX = 0.0;
    double sumY = 0.0;
    double squares = 0.0;
    for (const PrecisionReading &r : readings) {
        const double dx = r.xMm - trueMm.x();
        const double dy = r.yMm - trueMm.y();
        sumX += dx;
        sumY += dy;
        squares += dx * dx + dy * dy;
    }
    const double n = double(readings.size());
    return BiasRms{std::hypot(sumX / n, sumY / n), std::sqrt(squares / n)};
}
