// SPDX-License-Identifier: MIT
#include "positioning/survey.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a survey's readings into accuracy figures, for each point and for the survey as a whole.
// surveyPointFigures keeps a point's finite positions, takes mean, spread and ellipse from
// summarise, then adds the errors against the true position and the ratio of measured to predicted
// spread. surveyFigures calls it for each point and pools the errors, so a point with more placed
// readings weighs more. A mean or spread without enough data stays empty rather than reading as
// zero.
bool isFinite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

std::vector<QPointF> placedPositions(const TSurveyPoint &point)
{
    std::vector<QPointF> positions;
    positions.reserve(point.readings.size());
    for (const TSurveyReading &reading : point.readings) {
        if (reading.positionMm && isFinite(*reading.positionMm))
            positions.push_back(*reading.positionMm);
    }
    return positions;
}

std::optional<double> shareOf(int part, int whole)
{
    if (whole <= 0)
        return std::nullopt;
    return double(part) / double(whole);
}

// Needs at least one vector, since the size is the divisor; surveyFigures returns before calling
// it when there are no errors.
QPointF meanOf(const std::vector<QPointF> &vectors)
{
    QPointF sum;
    for (const QPointF v : vectors)
        sum += v;
    return sum / double(vectors.size());
}

// The sample covariance about `mean`, from deviations rather than
// differences of large sums: positions metres out vary by millimetres.
std::optional<TCovariance> covarianceOf(const std::vector<QPointF> &vectors, QPointF mean)
{
    if (vectors.size() < 2)
        return std::nullopt;
    TCovariance covariance;
    for (const QPointF v : vectors) {
        const QPointF d = v - mean;
        covariance.xx += d.x() * d.x();
        covariance.yy += d.y() * d.y();
        covariance.xy += d.x() * d.y();
    }
    // n - 1, because the mean was estimated from the same vectors; the size check above keeps it
    // at 1 or more.
    const double dof = double(vectors.size() - 1);
    covariance.xx /= dof;
    covariance.yy /= dof;
    covariance.xy /= dof;
    return covariance;
}

std::optional<double> rmsLength(const std::vector<QPointF> &vectors)
{
    if (vectors.empty())
        return std::nullopt;
    double squares = 0.0;
    for (const QPointF v : vectors)
        squares += v.x() * v.x() + v.y() * v.y();
    return std::sqrt(squares / double(vectors.size()));
}

// The k-th smallest, k = ceil(percent × n / 100), worked out in integers so
// that a whole percent × n / 100 is that rank exactly.
std::optional<double> nearestRank(std::vector<double> values, int percent)
{
    if (values.empty())
        return std::nullopt;
    // Adding 99 rounds the division up: for 10 values, 95 % gives (950 + 99) / 100 = 10, the
    // largest, and 50 % gives 599 / 100 = 5. The floor of 1 keeps rank - 1 from wrapping round
    // when percent is 0.
    const size_t rank = std::max<size_t>(1, (size_t(percent) * values.size() + 99) / 100);
    const auto kth = values.begin() + std::ptrdiff_t(rank - 1);
    // Reorders the values, which is why they are taken by value: the caller's vector keeps its
    // order unless it was moved in.
    std::nth_element(values.begin(), kth, values.end());
    return *kth;
}

// Compares total variances, x plus y, and takes the root: measured 4 + 5 against predicted 1 +
// 1.25 gives sqrt(9 / 2.25) = 2, twice the scatter the geometry predicts.
std::optional<double> spreadRatioAt(QPointF trueMm, const TCovariance &measured,
                                    const TSurveyGeometry &geometry)
{
    const std::optional<TPredictedSpread> predicted =
        predictedSpreadAt(trueMm, geometry.sdStepsA, geometry.sdStepsB, geometry.poses);
    if (!predicted)
        return std::nullopt;
    const double predictedVariance =
        predicted->sdXMm * predicted->sdXMm + predicted->sdYMm * predicted->sdYMm;
    // The negated comparison also turns away NaN, which a plain <= 0 test would let through to the
    // division.
    if (!(predictedVariance > 0.0) || !std::isfinite(predictedVariance))
        return std::nullopt;
    return std::sqrt((measured.xx + measured.yy) / predictedVariance);
}

// A running mean that passes over absent and non-finite values, so a beacon that did not answer is
// left out instead of counting as 0 ms.
struct MeanOf
{
    double sum = 0.0;
    int count = 0;

    void add(const std::optional<double> &value)
    {
        if (value && std::isfinite(*value)) {
            sum += *value;
            ++count;
        }
    }
    std::optional<double> mean() const
    {
        return count > 0 ? std::optional<double>(sum / count) : std::nullopt;
    }
};

} // namespace

TSurveyPointFigures surveyPointFigures(const TSurveyPoint &point, const TSurveyGeometry &geometry)
{
    TSurveyPointFigures figures;
    figures.trueMm = point.trueMm;
    const std::vector<QPointF> positions = placedPositions(point);
    figures.asked = int(point.readings.size());
    figures.placed = int(positions.size());
    figures.availability = shareOf(figures.placed, figures.asked);
    // The counts and availability are already set, so a point with nothing placed still reports 0
    // of those asked. The code below dereferences the summary's mean and relies on at least one
    // position.
    if (positions.empty())
        return figures;

    // The precision panel's own figures, so that both show the same mean,
    // spread and ellipse for the same readings; the angle bytes play no part
    // in them.
    std::vector<PrecisionReading> readings;
    readings.reserve(positions.size());
    for (const QPointF p : positions)
        readings.push_back({p.x(), p.y(), 0, 0});
    const PrecisionSummary summary = summarise(readings);
    figures.meanMm = summary.meanMm;
    figures.biasMm = *summary.meanMm - point.trueMm;
    figures.sdMm = summary.sdMm;
    if (const std::optional<PrecisionEllipse> &ellipse = summary.ellipse)
        figures.ellipse95 = TSurveyEllipse{ellipse->longAxisMm / 2.0, ellipse->shortAxisMm / 2.0,
                                           ellipse->angleDeg};

    std::vector<QPointF> errors;
    errors.reserve(positions.size());
    for (const QPointF p : positions)
        errors.push_back(p - point.trueMm);
    figures.rmsErrorMm = rmsLength(errors);

    // Taken about the measured mean, so a constant bias does not enter it; the RMS error above is
    // taken from the true position and holds both bias and scatter.
    figures.covarianceMm2 = covarianceOf(positions, *summary.meanMm);
    if (figures.covarianceMm2)
        figures.spreadRatio = spreadRatioAt(point.trueMm, *figures.covarianceMm2, geometry);
    return figures;
}

TSurveyFigures surveyFigures(const std::vector<TSurveyPoint> &points,
                             const TSurveyGeometry &geometry)
{
    TSurveyFigures figures;
    figures.pointCount = int(points.size());
    figures.points.reserve(points.size());
    std::vector<QPointF> errors;
    MeanOf replyA;
    MeanOf replyB;
    for (const TSurveyPoint &point : points) {
        figures.points.push_back(surveyPointFigures(point, geometry));
        figures.asked += figures.points.back().asked;
        for (const QPointF p : placedPositions(point))
            errors.push_back(p - point.trueMm);
        // Reply times come from all the readings, including those that gave no position.
        for (const TSurveyReading &reading : point.readings) {
            replyA.add(reading.replyTimes.msA);
            replyB.add(reading.replyTimes.msB);
        }
    }
    figures.placed = int(errors.size());
    figures.availability = shareOf(figures.placed, figures.asked);
    figures.meanReplyMsA = replyA.mean();
    figures.meanReplyMsB = replyB.mean();
    if (errors.empty())
        return figures;

    const QPointF meanError = meanOf(errors);
    figures.meanErrorMm = meanError;
    figures.errorCovarianceMm2 = covarianceOf(errors, meanError);
    figures.rmsErrorMm = rmsLength(errors);
    std::vector<double> lengths;
    lengths.reserve(errors.size());
    for (const QPointF e : errors)
        lengths.push_back(std::hypot(e.x(), e.y()));
    figures.cepMm = nearestRank(lengths, 50);
    figures.ce95Mm = nearestRank(std::move(lengths), 95);
    return figures;
}
