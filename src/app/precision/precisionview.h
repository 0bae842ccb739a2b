// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/fieldgeometry.h"
#include "positioning/tableposes.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <optional>

class QAction;
class QWidget;
class TBaselineChoice;
class TErrorHold;
class TPrecisionOverlay;
class TPrecisionPanel;
class TPrecisionRun;
class TReadingFeed;
class TShape;
class TTableCalibration;
class TTerrainPanel;

// The beacons' precision, measured from the field's menu: a tool window
// gathers every reading that places the target until the operator closes
// it, and the field shows the readings' mean and 95 % ellipse under the
// marker. The same window gathers known points and calibrates the beacons.
class TPrecisionView : public QObject
{
    Q_OBJECT

public:
    TPrecisionView(TTerrainPanel &terrain, TShape &target, TBaselineChoice &baseline,
                   TTableCalibration &calibration, TErrorHold &errors, QWidget &window,
                   TReadingFeed &feed, QObject *parent = nullptr);

    QAction *action() const { return m_action; }

    // The field's pixels changed: the mean and ellipse follow.
    void setGeometry(const TFieldGeometry &geometry);
    // The field's scale changed with the distance: the mean and ellipse follow.
    void showOnField();
    // The run of the open window, empty while none is open.
    const TPrecisionRun &run() const { return *m_run; }
    // Whether the window is open: a measurement runs.
    bool measuring() const;
    // The spread the geometry predicts for the run, as the panel shows it.
    std::optional<TPredictedSpread> expectedSpread();
    // A point of the field the operator clicked, while the window is open.
    void fillTruePosition(QPointF mm);

Q_SIGNALS:
    // The window opened, or closed and the run ended.
    void measuringChanged();

private:
    void open();
    void end();
    void followCalibration();

    TBaselineChoice &m_baseline;
    TTableCalibration &m_calibration;
    TErrorHold &m_errors;
    QWidget &m_window;
    TPrecisionRun *m_run;
    TPrecisionOverlay *m_overlay;
    QAction *m_action;
    QPointer<TPrecisionPanel> m_panel;
    TFieldGeometry m_geometry;
};
