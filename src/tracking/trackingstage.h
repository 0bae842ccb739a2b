// SPDX-License-Identifier: MIT
#pragma once

#include "tracking/trackedreading.h"
#include "tracking/tracker.h"

#include <QObject>

class TReadingFeed;
class TTableSource;

// Follows every reading the feed publishes: the tracker takes it when it is
// on, and the reading goes on with the tracker's step to all that show or
// hand on a tracked position (the marker, the trail, the position log, the
// stream). Played readings are tracked like live ones, each clock on its own:
// the first reading of another clock starts the tracker again.
class TTrackingStage : public QObject
{
    Q_OBJECT

public:
    TTrackingStage(TReadingFeed &feed, TTableSource &table, QObject *parent = nullptr);

    // Turning it on starts from nothing: the next position starts the filter.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    void setSettings(const TTrackerSettings &settings);
    const TTrackerSettings &settings() const { return m_tracker.settings(); }
    // Forgets the target (a new run, a session played from its start).
    void reset();

Q_SIGNALS:
    // Once for every reading published, after the feed's own subscribers.
    void tracked(const TTrackedReading &reading);

private:
    void follow(const TPlacedReading &placed);

    TTableSource &m_table;
    TTracker m_tracker;
    bool m_enabled = false;
};
