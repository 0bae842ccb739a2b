// SPDX-License-Identifier: MIT
#pragma once

#include "field/TSurveyOverlay.h"
#include "positioning/fieldgeometry.h"
#include "survey/survey.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class QWidget;
class TBaselineChoice;
class TErrorHold;
class TReadingFeed;
class TRzRegIniFile;
class TShape;
class TSurveyModel;
class TSurveyPanel;
class TTableCalibration;
class TTerrainPanel;

// An arrow this many times longer than the bias it shows: a few
// millimetres on a table of metres would not show otherwise.
inline constexpr int SurveyArrowScale = 10;
// A point's RMS error below the first is good, below the second fair,
// poor from there.
inline constexpr double SurveyGoodMm = 10.0;
inline constexpr double SurveyFairMm = 25.0;

// How a point's RMS error reads on the field; unmeasured without one.
TSurveyOverlay::Grade surveyGrade(const std::optional<double> &rmsErrorMm);

// The survey of the table, from the field's menu: a tool window walks the
// operator through test points and gathers the published readings of each,
// and the field shows the points, the one to measure, and each measured
// point's bias as an arrow in its error's colour. A click on a point of
// the field makes it the one to measure.
class TSurveyView : public QObject
{
    Q_OBJECT

public:
    TSurveyView(TTerrainPanel &terrain, TShape &target, TBaselineChoice &baseline,
                TTableCalibration &calibration, TRzRegIniFile &store, TErrorHold &errors,
                QWidget &window, TReadingFeed &feed, QObject *parent = nullptr);

    QAction *action() const { return m_action; }

    // The field's pixels changed: the marks follow.
    void setGeometry(const TFieldGeometry &geometry);
    // The field's scale or the beacons' poses changed: the marks and the
    // predicted spreads follow.
    void followTable();

Q_SIGNALS:
    // The live reading just published is the first of the point `index`
    // (from 0), truly at `trueMm`, which takes `readings` readings in all.
    void pointStarted(int index, QPointF trueMm, int readings);
    // The survey's window closed while a point took readings: the point
    // takes no more.
    void surveyClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void showOnField();
    TSurveyOverlay::Mark markOf(int index) const;
    void showPoint(int index);
    void showCurrent();
    void writePictures(const QString &folder);

    TTerrainPanel &m_terrain;
    TBaselineChoice &m_baseline;
    TTableCalibration &m_calibration;
    TRzRegIniFile &m_store;
    TErrorHold &m_errors;
    QWidget &m_window;
    TSurveyOverlay *m_overlay;
    QAction *m_action;
    QPointer<TSurveyPanel> m_panel;
    // The survey's, while its window is open.
    QPointer<TSurveyModel> m_model;
    // The point ringed on the field.
    int m_ringed = -1;
    TFieldGeometry m_geometry;
    // The reading the panel takes now was played from a session.
    bool m_takingPlayed = false;
};
