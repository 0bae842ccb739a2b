// SPDX-License-Identifier: MIT
#include "series/errorhistogram.h"

#include "base/nearestrank.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double Pi = 3.14159265358979323846;
// The 95 % quantile of a chi-square with two degrees of freedom, as the
// predicted 95 % radius was worked out with.
const double ChiSquare95 = -2.0 * std::log(0.05);
// The distance from the centre that 99 % of a circular normal spread stays
// within, in standard deviations.
const double Radius99Sds = std::sqrt(-2.0 * std::log(0.01));
// Positions that all agree still get a bin of some width.
constexpr double NarrowestBinMm = 0.1;
constexpr double EdgeSlack = 1e-9;
// Past this argument the series loses to the asymptotic expansion.
constexpr double SeriesLargestArgument = 30.0;

// exp(−x) I₀(x), the modified Bessel function of order zero scaled so that
// it neither overflows nor needs its exponent cancelled by hand.
double scaledBesselI0(double x)
{
    if (x > SeriesLargestArgument) {
        const double inverse = 1.0 / x;
        return (1.0 + inverse / 8.0 + 9.0 * inverse * inverse / 128.0 +
                225.0 * inverse * inverse * inverse / 3072.0) /
               std::sqrt(2.0 * Pi * x);
    }
    const double quarterSquare = x * x / 4.0;
    double sum = 0.0;
    double term = 1.0;
    for (int k = 1; term > 1e-17 * sum || k < 2; ++k) {
        sum += term;
        term *= quarterSquare / (double(k) * k);
    }
    return sum * std::exp(-x);
}
} // namespace

std::vector<double> distancesFromMean(const std::vector<QPointF> &positionsMm)
{
    std::vector<double> distances;
    if (positionsMm.empty())
        return distances;
    QPointF sum;
    for (const QPointF &position : positionsMm)
        sum += position;
    const QPointF mean = sum / double(positionsMm.size());
    distances.reserve(positionsMm.size());
    for (const QPointF &position : positionsMm)
        distances.push_back(std::hypot(position.x() - mean.x(), position.y() - mean.y()));
    return distances;
}

std::optional<TPrincipalSpread> deviationSpread(const TPredictedSpread &predicted, int count)
{
    if (count < 2)
        return std::nullopt;
    const double total = predicted.sdXMm * predicted.sdXMm + predicted.sdYMm * predicted.sdYMm;
    const double major = std::min(predicted.radius95Mm * predicted.radius95Mm / ChiSquare95, total);
    if (!(major > 0.0) || !std::isfinite(total))
        return std::nullopt;
    const double shrink = double(count - 1) / count;
    return TPrincipalSpread{std::sqrt(major * shrink),
                            std::sqrt(std::max(total - major, 0.0) * shrink)};
}

double distanceDensity(double distanceMm, const TPrincipalSpread &spread)
{
    const double r = distanceMm;
    const double major = spread.majorSdMm;
    const double minor = spread.minorSdMm;
    if (!(r >= 0.0) || !(major > 0.0))
        return 0.0;
    const double alongMajor = std::exp(-r * r / (2.0 * major * major));
    if (!(minor > 0.0))
        return 2.0 / (major * std::sqrt(2.0 * Pi)) * alongMajor;
    // Integrated over the direction, the density of (r cos θ, r sin θ) is
    // r / (σ₁σ₂) · exp(−a) · I₀(b), with a and b below; a − b is the long
    // axis's own exponent.
    const double b = r * r / 4.0 * (1.0 / (minor * minor) - 1.0 / (major * major));
    return r / (major * minor) * alongMajor * scaledBesselI0(std::max(b, 0.0));
}

std::optional<TErrorHistogram> errorHistogram(const std::vector<QPointF> &positionsMm,
                                              const std::optional<TPredictedSpread> &predicted,
                                              int largestBins, int curvePoints)
{
    std::vector<double> distances = distancesFromMean(positionsMm);
    if (distances.empty())
        return std::nullopt;
    const int count = int(distances.size());
    const std::optional<TPrincipalSpread> spread =
        predicted ? deviationSpread(*predicted, count) : std::nullopt;

    std::vector<double> sorted = distances;
    std::sort(sorted.begin(), sorted.end());
    double top = sorted[nearestRank(99, sorted.size()) - 1];
    if (spread)
        top = std::max(top, Radius99Sds * spread->majorSdMm);
    const int most = std::max(largestBins, 1);
    const double width = roundStep(std::max(top / most, NarrowestBinMm));
    const int bins = std::max(1, int(std::ceil(top / width - EdgeSlack)));

    TErrorHistogram histogram{THistogram(0.0, bins * width, bins), count, {}};
    for (const double distance : distances)
        histogram.bins.add(distance);
    if (spread && curvePoints > 1) {
        const double high = histogram.bins.high();
        for (int i = 0; i < curvePoints; ++i) {
            const double r = high * i / (curvePoints - 1);
            histogram.expected.emplace_back(r, count * width * distanceDensity(r, *spread));
        }
    }
    return histogram;
}
