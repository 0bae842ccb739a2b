// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/fieldgeometry.h"
#include "positioning/readingfeed.h"
#include "tracking/trackedreading.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;
class TBaselineChoice;
class TErrorHold;
class TFieldImageItem;
class TGridView;
class TPrecisionMapView;
class TTableCalibration;
class TPlotsView;
class TPositionLogItem;
class TPrecisionView;
class TRzRegIniFile;
class TShape;
class TTerrainPanel;
class TStreamItem;
class TSurveyView;
class TTrackingStage;
class TTrackingView;
class TTrailView;

// The field's extras, out of sight until the operator asks for them: the
// target's position and angles in its marker's tooltip, and from the field's
// context menu the trail, the position log, the distance between the beacons,
// the precision measurement and calibration, the survey of the table, the
// millimetre grid, the precision map, the field saved or copied as a
// picture, the tracker, the plots of the readings and the live stream. The
// table they stand on places every reading once, in the feed they follow;
// the tracker follows the feed, and what shows, plots or hands on the
// target's position follows the tracker.
class TFieldExtras : public QObject
{
    Q_OBJECT

public:
    // `showStatus` puts a text in the window's status bar.
    TFieldExtras(TTerrainPanel &terrain, TShape &target, TRzRegIniFile &store, TErrorHold &errors,
                 QWidget &window, std::function<void(const QString &)> showStatus,
                 QObject *parent = nullptr);

    // At start, once the geometry is known; a setting that cannot be read raises.
    void load(const TFieldGeometry &geometry);
    // After every resize of the field.
    void setGeometry(const TFieldGeometry &geometry);
    // Where every reading is placed and published.
    TReadingFeed &feed() const { return *m_feed; }
    // Every published reading again, with what the tracker made of it.
    TTrackingStage &trackingStage() const;
    TTrackingView &tracking() const { return *m_tracking; }

    // Items of the window's own (the sessions) in the field's menu, right
    // after the position log's.
    void addAfterPositionLog(const QList<QAction *> &actions);
    // What a recorded session notes of the table.
    TBaselineChoice &baselineChoice() const { return *m_baseline; }
    TTableCalibration &tableCalibration() const { return *m_calibration; }
    // The survey, whose marks a recorded session keeps.
    TSurveyView &survey() const { return *m_survey; }

private:
    void follow(const TTrackedReading &reading);
    void showReadout();
    // The field's scale or the beacons' poses changed.
    void followTable();
    void followFrame();

    TShape &m_target;
    TBaselineChoice *m_baseline;
    TTableCalibration *m_calibration;
    TReadingFeed *m_feed;
    TTrackingView *m_tracking;
    TPlotsView *m_plots;
    TTrailView *m_trail;
    TPositionLogItem *m_log;
    TStreamItem *m_stream;
    TPrecisionView *m_precision;
    TSurveyView *m_survey;
    TGridView *m_grid;
    TPrecisionMapView *m_map;
    TFieldImageItem *m_image;
    QMenu *m_menu;
    // The last reading that placed the target, for its readout.
    std::optional<TTrackedReading> m_lastPlaced;
};
