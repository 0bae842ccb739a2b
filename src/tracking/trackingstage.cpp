// SPDX-License-Identifier: MIT
#include "tracking/trackingstage.h"

#include "base/guard.h"
#include "positioning/readingfeed.h"
#include "positioning/tableposes.h"
#include "settings/trackingsetting.h"

// The settings hold what the tracker takes: one set of bounds.
static_assert(trackerlimits::MinAgility == trackingagility::Minimum &&
              trackerlimits::MaxAgility == trackingagility::Maximum &&
              trackerlimits::DefaultAgility == trackingagility::Default);
static_assert(trackerlimits::MinLagMs == trackinglagms::Minimum &&
              trackerlimits::MaxLagMs == trackinglagms::Maximum &&
              trackerlimits::MinLagMs == trackinglagms::Default);

TTrackingStage::TTrackingStage(TReadingFeed &feed, TTableSource &table, QObject *parent)
    : QObject(parent), m_table(table)
{
    connect(&feed, &TReadingFeed::published, this,
            [this](const TPlacedReading &placed) { guard::run([&] { follow(placed); }); });
}

void TTrackingStage::setEnabled(bool on)
{
    if (on != m_enabled)
        m_tracker.reset();
    m_enabled = on;
}

void TTrackingStage::setSettings(const TTrackerSettings &settings)
{
    m_tracker.setSettings(settings);
}

void TTrackingStage::reset()
{
    m_tracker.reset();
}

void TTrackingStage::follow(const TPlacedReading &placed)
{
    TTrackedReading followed;
    followed.placed = placed;
    followed.tracking = m_enabled;
    if (!m_enabled) {
        Q_EMIT tracked(followed);
        return;
    }
    // A stopped or failed reading says nothing of the target: it goes on
    // with the estimate as it stands on its own clock.
    m_tracker.followClock(placed.reading.clock);
    followed.step.estimate = m_tracker.estimate();
    followed.rejectedTotal = m_tracker.rejectedTotal();
    if (placed.reading.complete()) {
        std::optional<TTablePoses> poses;
        try {
            poses = m_table.calibratedPoses();
            if (!poses)
                poses = nominalPoses(m_table.distanceMm());
        } catch (...) {
            // The poses' own failure is the one to report, once the reading
            // has gone on untracked by this step.
            Q_EMIT tracked(followed);
            throw;
        }
        followed.step = m_tracker.update(placed.reading, *poses);
        followed.rejectedTotal = m_tracker.rejectedTotal();
    }
    Q_EMIT tracked(followed);
}
