// SPDX-License-Identifier: MIT
#pragma once

#include "tracking/trackedreading.h"

#include <QPointF>

#include <cstddef>
#include <optional>
#include <vector>

// What the plots keep of one published reading, times in seconds on the
// reading's clock.
struct TPlotSample
{
    // The clock the times are counted on (TReadingClock::id).
    quint64 clockId = 0;
    // When the reading's request went out: readings are spaced by it.
    double timeS = 0.0;
    // The raw position and the moment it describes (the middle of the two
    // angles' moments); nothing when the reading did not place the target.
    std::optional<QPointF> rawMm;
    double rawTimeS = 0.0;
    // The tracker's estimate after the reading and its moment, when it ran.
    std::optional<QPointF> filteredMm;
    double filteredTimeS = 0.0;
    std::optional<double> replyMsA;
    std::optional<double> replyMsB;
    // From the previous reading's request to this one's; nothing for the
    // first reading kept.
    std::optional<double> sincePreviousMs;
};

// What the plots keep of a reading, before its time since the previous one
// is known.
TPlotSample plotSample(const TTrackedReading &reading);

// The readings of the last five minutes at most, oldest first, in a ring of
// fixed size: at the fastest reading period the plots show, five minutes
// fill it, and past that the oldest go first, so the memory stays bounded
// however long the tool runs.
class TPlotHistory
{
public:
    static constexpr double LongestWindowS = 300.0;
    static constexpr double FastestReadingsPerS = 20.0;
    static constexpr std::size_t DefaultCapacity =
        std::size_t(LongestWindowS * FastestReadingsPerS);

    explicit TPlotHistory(std::size_t capacity = DefaultCapacity);

    // Keeps a complete reading (one stopped or failed says nothing of the
    // beacons' timing); readings older than the longest window before it go.
    // A reading of another clock than the newest kept (a session played, the
    // link opened again), or earlier than it, starts the history again.
    void add(const TTrackedReading &reading);
    void add(TPlotSample sample);
    void clear();

    std::size_t size() const { return m_count; }
    std::size_t capacity() const { return m_ring.size(); }
    bool empty() const { return m_count == 0; }
    // The i-th sample kept, 0 the oldest.
    const TPlotSample &at(std::size_t i) const;
    const TPlotSample &newest() const { return at(m_count - 1); }
    // The first sample within `windowS` seconds of the newest (size() when
    // none is kept).
    std::size_t firstWithin(double windowS) const;

private:
    void dropOldest();

    std::vector<TPlotSample> m_ring;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
};

// A histogram with bins of one width over [low, high]: a value equal to
// `high` falls in the last bin; values outside are counted apart.
class THistogram
{
public:
    THistogram(double low, double high, int bins);

    void add(double value);

    double low() const { return m_low; }
    double high() const { return m_high; }
    int binCount() const { return int(m_counts.size()); }
    double binWidth() const { return (m_high - m_low) / binCount(); }
    int count(int bin) const { return m_counts[std::size_t(bin)]; }
    int largestCount() const;
    int below() const { return m_below; }
    int above() const { return m_above; }
    // Values counted in the bins.
    int inside() const { return m_inside; }

private:
    double m_low;
    double m_high;
    std::vector<int> m_counts;
    int m_below = 0;
    int m_above = 0;
    int m_inside = 0;
};

// The range a histogram of `values` shows: from the 1st to the 99th
// percentile (nearest rank) widened to whole bins of a round width (1, 2 or
// 5 times a power of ten), so that a few stray values do not squeeze the
// rest into one bar; they are counted apart. At least one bin wide; nothing
// without a finite value.
struct THistogramRange
{
    double low = 0.0;
    double high = 0.0;
    int bins = 0;
};
std::optional<THistogramRange> histogramRange(std::vector<double> values, int largestBins);

// A round step (1, 2 or 5 times a power of ten) at least `rough`.
double roundStep(double rough);
