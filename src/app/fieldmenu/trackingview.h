// SPDX-License-Identifier: MIT
#pragma once

#include "tracking/trackedreading.h"

#include <QObject>
#include <QPoint>
#include <QPointF>

#include <optional>

class QAction;
class QWidget;
class TErrorHold;
class TReadingFeed;
class TRzRegIniFile;
class TShape;
class TTableSource;
class TTerrainPanel;
class TTrackingSetting;
class TTrackingStage;
class TTrackOverlay;

// The tracker on the field, out of sight until the operator turns it on from
// the field's menu ("Suivi (filtre)", kept in the settings): the marker then
// stands at the filtered position with a short line along its velocity, and
// the field's corner counts the angles refused. "Agilité du suivi…" asks the
// agility and the beacons' lags beside it.
class TTrackingView : public QObject
{
    Q_OBJECT

public:
    TTrackingView(TTerrainPanel &terrain, TShape &target, TRzRegIniFile &store, TErrorHold &errors,
                  QWidget &window, TReadingFeed &feed, TTableSource &table,
                  QObject *parent = nullptr);
    ~TTrackingView() override;

    // Every published reading, with what the tracker made of it.
    TTrackingStage &stage() const { return *m_stage; }
    QAction *trackAction() const { return m_track; }
    QAction *tuneAction() const { return m_tune; }

    // At start: the tracker's choices from the settings; may raise.
    void load();
    // Where the tracked target stands in the field's pixels from beacon A's
    // centre, when the tracker ran and has an estimate.
    std::optional<QPoint> filteredPixels(const TTrackedReading &reading) const;

private:
    void setTracking(bool on);
    void ask();
    void follow(const TTrackedReading &reading);
    double pixelsPerMm() const;

    TRzRegIniFile &m_store;
    TErrorHold &m_errors;
    QWidget &m_window;
    TReadingFeed &m_feed;
    TTableSource &m_table;
    TTrackingSetting *m_setting;
    TTrackingStage *m_stage;
    TTrackOverlay *m_overlay;
    QAction *m_track;
    QAction *m_tune;
};

// "Angles rejetés : 3"
QString rejectedAnglesText(int count);
