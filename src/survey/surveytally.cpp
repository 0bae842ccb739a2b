// SPDX-License-Identifier: MIT
#include "survey/surveytally.h"

#include "positioning/precision.h"

#include <cmath>

namespace {

// A placed reading's error, position less truth; nothing for a reading that
// placed nothing or a position that is no number.
std::optional<QPointF> errorOf(const TSurveyReading &reading, QPointF trueMm)
{
    const std::optional<QPointF> &p = reading.positionMm;
    // One NaN added to a running sum would stay in it for every later figure, so such a position
    // is stopped here. The reading still counts as asked, but not as placed.
    if (!p || !std::isfinite(p->x()) || !std::isfinite(p->y()))
        return std::nullopt;
    return *p - trueMm;
}

// Both add() and clearPoint() measure an error through this function, so the length taken out of
// the percentiles is the very number that was put in.
double lengthOf(QPointF error)
{
    return std::hypot(error.x(), error.y());
}

std::optional<double> shareOf(int part, int whole)
{
    if (whole <= 0)
        return std::nullopt;
    return double(part) / double(whole);
}

std::optional<double> meanOf(double sum, int count)
{
    return count > 0 ? std::optional<double>(sum / count) : std::nullopt;
}

bool finite(const std::optional<double> &value)
{
    return value && std::isfinite(*value);
}

} // namespace

// The caller works out the error once and hands it over, since the sums do not know the point's
// true position. The same call serves a point's sums and the table's.
void TSurveyTally::Sums::add(const TSurveyReading &reading, const std::optional<QPointF> &error)
{
    ++asked;
    // Each beacon's time whether or not the reading placed the target: the
    // other beacon's timeout does not make this one slower.
    if (finite(reading.replyTimes.msA)) {
        // Each beacon has its own count, as one may answer where the other times out: replies of
        // 10 and 20 ms from A and a single 12 ms from B give means of 15 and 12.
        replySumA += *reading.replyTimes.msA;
        ++replyCountA;
    }
    if (finite(reading.replyTimes.msB)) {
        replySumB += *reading.replyTimes.msB;
        ++replyCountB;
    }
    if (error) {
        errors.add(*error);
        // The squared length needs no square root here: an error of (3, 4) adds 25. The number of
        // errors summed is kept by `errors`, which is where the placed count is read from.
        squares += error->x() * error->x() + error->y() * error->y();
    }
}

// Every field of Sums must be merged here: clearPoint() rebuilds the table through this function,
// and a field left out would fall to zero at the first clearing.
void TSurveyTally::Sums::merge(const Sums &other)
{
    asked += other.asked;
    errors.merge(other.errors);
    squares += other.squares;
    replySumA += other.replySumA;
    replySumB += other.replySumB;
    replyCountA += other.replyCountA;
    replyCountB += other.replyCountB;
}

TSurveyTally::TSurveyTally() : TSurveyTally(std::vector<QPointF>{})
{}

// The four vectors, points, sums, predictions and figures, share one index and get their full size
// before the loop. Each prediction comes before its point's figures, because updatePoint() reads
// it for the spread ratio.
TSurveyTally::TSurveyTally(const std::vector<QPointF> &points)
{
    m_points.reserve(points.size());
    for (QPointF point : points)
        m_points.push_back({point, {}});
    m_pointSums.resize(points.size());
    m_predicted.resize(points.size());
    m_figures.points.resize(points.size());
    for (int i = 0; i < pointCount(); ++i) {
        predictAt(i);
        updatePoint(i);
    }
    updateTable();
}

// The readings and their sums do not depend on the geometry; only the predictions and the spread
// ratios change. The table's figures use neither, so updateTable() is not called.
void TSurveyTally::setGeometry(const TSurveyGeometry &geometry)
{
    m_geometry = geometry;
    for (int i = 0; i < pointCount(); ++i) {
        predictAt(i);
        updatePoint(i);
    }
}

void TSurveyTally::predictAt(int index)
{
    const std::optional<TPredictedSpread> predicted =
        predictedSpreadAt(m_points[std::size_t(index)].trueMm, m_geometry.sdStepsA,
                          m_geometry.sdStepsB, m_geometry.poses);
    std::optional<double> variance;
    if (predicted) {
        const double sum =
            predicted->sdXMm * predicted->sdXMm + predicted->sdYMm * predicted->sdYMm;
        // updatePoint() divides by this variance, so a zero must not get through; a NaN fails the
        // comparison as well. Deviations of 3 and 4 mm give 25.
        if (sum > 0.0 && std::isfinite(sum))
            variance = sum;
    }
    m_predicted[std::size_t(index)] = variance;
}

// All four vectors shift together, or the points after `index` would show their neighbour's
// figures. The index is not checked: the caller keeps it between 0 and pointCount(), the latter
// appending. The table gains a point but no reading, so its sums stay as they are.
void TSurveyTally::insertPoint(int index, QPointF trueMm)
{
    const auto at = std::ptrdiff_t(index);
    m_points.insert(m_points.begin() + at, TSurveyPoint{trueMm, {}});
    m_pointSums.insert(m_pointSums.begin() + at, Sums{});
    m_predicted.insert(m_predicted.begin() + at, std::nullopt);
    m_figures.points.insert(m_figures.points.begin() + at, TSurveyPointFigures{});
    predictAt(index);
    updatePoint(index);
    updateTable();
}

void TSurveyTally::resetPoint(int index, QPointF trueMm)
{
    // Must come before the true position changes: clearPoint() works the old errors out again from
    // it, and with the new one it would ask the percentiles to remove lengths they never held.
    clearPoint(index);
    m_points[std::size_t(index)].trueMm = trueMm;
    predictAt(index);
    updatePoint(index);
}

// Drops the readings and keeps the point with its true position.
void TSurveyTally::clearPoint(int index)
{
    TSurveyPoint &point = m_points[std::size_t(index)];
    // Without this return, clearing an unmeasured point would still lower m_measured.
    if (point.readings.empty())
        return;
    for (const TSurveyReading &reading : point.readings) {
        if (const std::optional<QPointF> error = errorOf(reading, point.trueMm)) {
            m_cep.remove(lengthOf(*error));
            m_ce95.remove(lengthOf(*error));
        }
    }
    point.readings.clear();
    --m_measured;
    m_pointSums[std::size_t(index)] = Sums{};
    // Sums cannot be taken apart again exactly: the table's are summed anew
    // from the points', in the points' order.
    m_table = Sums{};
    for (const Sums &sums : m_pointSums)
        m_table.merge(sums);
    updatePoint(index);
    updateTable();
}

void TSurveyTally::add(int index, const TSurveyReading &reading)
{
    TSurveyPoint &point = m_points[std::size_t(index)];
    // Tested before the reading goes in: only a point's first reading makes it a measured one.
    if (point.readings.empty())
        ++m_measured;
    point.readings.push_back(reading);
    const std::optional<QPointF> error = errorOf(reading, point.trueMm);
    m_pointSums[std::size_t(index)].add(reading, error);
    m_table.add(reading, error);
    if (error) {
        m_cep.add(lengthOf(*error));
        m_ce95.add(lengthOf(*error));
    }
    updatePoint(index);
    updateTable();
}

// Starts from empty figures and replaces the old ones whole, so that nothing from before a
// clearing is left behind.
void TSurveyTally::updatePoint(int index)
{
    const Sums &sums = m_pointSums[std::size_t(index)];
    TSurveyPointFigures figures;
    figures.trueMm = m_points[std::size_t(index)].trueMm;
    figures.asked = sums.asked;
    figures.placed = sums.errors.count();
    figures.availability = shareOf(figures.placed, figures.asked);
    if (const std::optional<QPointF> bias = sums.errors.mean()) {
        figures.biasMm = *bias;
        figures.meanMm = figures.trueMm + *bias;
        // The error about the truth, bias included, where sdMm is the scatter about the mean:
        // errors 3 and 5 mm long give sqrt(34 / 2), about 4.12.
        figures.rmsErrorMm = std::sqrt(sums.squares / double(figures.placed));
    }
    // The precision panel's spread and ellipse, so that both show the same
    // for the same readings.
    if (const std::optional<TCovariance> covariance = sums.errors.covariance()) {
        figures.covarianceMm2 = covariance;
        figures.sdMm = QPointF(std::sqrt(covariance->xx), std::sqrt(covariance->yy));
        const PrecisionEllipse ellipse =
            precisionEllipseOf(covariance->xx, covariance->yy, covariance->xy);
        // The helper gives full axes and the survey keeps half-axes: a long axis of 12 mm is
        // stored as 6.
        figures.ellipse95 =
            TSurveyEllipse{ellipse.longAxisMm / 2.0, ellipse.shortAxisMm / 2.0, ellipse.angleDeg};
        // A ratio of deviations, not of variances: 100 mm² measured against 25 predicted gives 2,
        // a spread twice as wide as predicted.
        if (const std::optional<double> predicted = m_predicted[std::size_t(index)])
            figures.spreadRatio = std::sqrt((covariance->xx + covariance->yy) / *predicted);
    }
    m_figures.points[std::size_t(index)] = figures;
}

// Each reading weighs the same here, whichever point it belongs to: a point with 20 readings
// counts twice as much as one with 10.
void TSurveyTally::updateTable()
{
    TSurveyFigures &table = m_figures;
    table.pointCount = pointCount();
    table.asked = m_table.asked;
    table.placed = m_table.errors.count();
    table.availability = shareOf(table.placed, table.asked);
    table.meanReplyMsA = meanOf(m_table.replySumA, m_table.replyCountA);
    table.meanReplyMsB = meanOf(m_table.replySumB, m_table.replyCountB);
    table.meanErrorMm = m_table.errors.mean();
    table.errorCovarianceMm2 = m_table.errors.covariance();
    table.rmsErrorMm = table.placed > 0
                           ? std::optional<double>(std::sqrt(m_table.squares / table.placed))
                           : std::nullopt;
    // Both percentiles are taken over the lengths of the placed readings' errors, which add() and
    // clearPoint() keep in step with the table's sums.
    table.cepMm = m_cep.value();
    table.ce95Mm = m_ce95.value();
}
