// SPDX-License-Identifier: MIT
#include "series/plotseries.h"

#include "base/nearestrank.h"
#include "tracking/streamrecord.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Turns tracked readings into light samples for the plots, keeps them in a bounded ring, and
// supplies the histogram and its round bin widths. A complete reading is flattened by
// plotSample(), then stored by TPlotHistory, which keeps times from one clock in non-decreasing
// order; firstWithin() depends on that order for its search. histogramRange() picks limits and a
// bin count from the values, using roundStep(), in the form the THistogram constructor takes.
constexpr double TenthsPerS = 10000.0;
// Bin edges computed in floating point land a hair off the value they
// stand for: a value on an edge goes to the bin it starts.
constexpr double EdgeSlack = 1e-9;

double seconds(qint64 tenths)
{
    return double(tenths) / TenthsPerS;
}

} // namespace

TPlotSample plotSample(const TTrackedReading &reading)
{
    const TReading &taken = reading.placed.reading;
    TPlotSample sample;
    sample.clockId = taken.clock.id;
    sample.timeS = seconds(taken.startedTenths);
    sample.replyMsA = taken.replyMsA;
    sample.replyMsB = taken.replyMsB;
    if (reading.placed.mm) {
        sample.rawMm = reading.placed.mm;
        // The raw position's own moment, whether the tracker ran or not.
        TTrackedReading raw;
        raw.placed.reading = taken;
        sample.rawTimeS = seconds(positionMomentTenths(raw));
    }
    if (reading.tracking && reading.step.estimate) {
        sample.filteredMm = reading.step.estimate->positionMm;
        sample.filteredTimeS = seconds(reading.step.estimate->atTenths);
    }
    return sample;
}

// At least one slot, since every index is taken modulo the ring's size.
TPlotHistory::TPlotHistory(std::size_t capacity) : m_ring(std::max<std::size_t>(capacity, 1))
{}

void TPlotHistory::add(const TTrackedReading &reading)
{
    if (!reading.placed.reading.complete())
        return;
    add(plotSample(reading));
}

void TPlotHistory::add(TPlotSample sample)
{
    // An equal time is accepted; a step back would break the order firstWithin() searches by.
    if (!empty() && (sample.clockId != newest().clockId || sample.timeS < newest().timeS))
        clear();
    // Whatever the caller set is discarded. The gap has to be taken before dropOldest(): in a ring
    // of one slot, that call removes the very sample it is measured from.
    sample.sincePreviousMs.reset();
    if (!empty())
        sample.sincePreviousMs = (sample.timeS - newest().timeS) * 1000.0;
    if (m_count == m_ring.size())
        dropOldest();
    // The slot after the newest, wrapping round: with 4 slots, m_first 3 and 2 samples kept, slot
    // (3 + 2) % 4 = 1.
    m_ring[(m_first + m_count) % m_ring.size()] = sample;
    ++m_count;
    while (m_count > 1 && at(0).timeS < sample.timeS - LongestWindowS)
        dropOldest();
}

void TPlotHistory::clear()
{
    // Only the indices go back; old samples stay in their slots until overwritten, out of at()'s
    // reach.
    m_first = 0;
    m_count = 0;
}

void TPlotHistory::dropOldest()
{
    m_first = (m_first + 1) % m_ring.size();
    --m_count;
}

const TPlotSample &TPlotHistory::at(std::size_t i) const
{
    if (i >= m_count)
        throw std::out_of_range("TPlotHistory::at");
    return m_ring[(m_first + i) % m_ring.size()];
}

std::size_t TPlotHistory::firstWithin(double windowS) const
{
    if (empty())
        return 0;
    const double from = newest().timeS - windowS;
    // Times only grow along the ring: the first inside by halving.
    std::size_t low = 0;
    // The newest is the fallback answer, so the search ends on a valid index. Times 0, 10, 20, 30
    // with a window of 15 s give from = 15 and index 2.
    std::size_t high = m_count - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (at(middle).timeS < from)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

THistogram::THistogram(double low, double high, int bins)
    : m_low(low), m_high(high), m_counts(std::size_t(std::max(bins, 1)), 0)
{}

void THistogram::add(double value)
{
    // NaN fails both range tests below and would reach the conversion to int, which is undefined
    // for it.
    if (std::isnan(value))
        return;
    // A hair beyond an edge is the edge itself, as the range was rounded.
    const double slack = EdgeSlack * binWidth();
    if (value < m_low - slack) {
        ++m_below;
        return;
    }
    if (value > m_high + slack) {
        ++m_above;
        return;
    }
    // A value equal to m_high works out as binCount(), one past the end; the clamp puts it in the
    // last bin.
    const int bin = int(std::floor((value - m_low) / binWidth() + EdgeSlack));
    ++m_counts[std::size_t(std::clamp(bin, 0, binCount() - 1))];
    ++m_inside;
}

int THistogram::largestCount() const
{
    return *std::max_element(m_counts.begin(), m_counts.end());
}

double roundStep(double rough)
{
    // Written as a negation so that NaN is caught too.
    if (!(rough > 0.0) || !std::isfinite(rough))
        return 1.0;
    // For 0.03 the power is 0.01; 0.01 and 0.02 fall short, so the step is 0.05.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double mantissa : {1.0, 2.0, 5.0, 10.0}) {
        if (mantissa * power >= rough * (1.0 - EdgeSlack))
            return mantissa * power;
    }
    return 10.0 * power;
}

std::optional<THistogramRange> histogramRange(std::vector<double> values, int largestBins)
{
    values.erase(std::remove_if(values.begin(), values.end(),
                                [](double value) { return !std::isfinite(value); }),
                 values.end());
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const double first = values[nearestRank(1, values.size()) - 1];
    const double last = values[nearestRank(99, values.size()) - 1];
    const int bins = std::max(largestBins, 1);
    // Values that all agree still get a bar of some width around them.
    const double width = roundStep(std::max((last - first) / bins, std::abs(first) * 1e-3));
    THistogramRange range;
    range.low = std::floor(first / width + EdgeSlack) * width;
    range.high = (std::floor(last / width + EdgeSlack) + 1.0) * width;
    range.bins = std::max(1, int(std::lround((range.high - range.low) / width)));
    return range;
}
