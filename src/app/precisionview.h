// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/fieldgeometry.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

class QAction;
class QWidget;
class TBaselineChoice;
class TErrorHold;
class TPrecisionOverlay;
class TPrecisionPanel;
class TPrecisionRun;
class TShape;
class TTerrainPanel;

// The beacons' precision, measured from the field's menu: a tool window
// gathers every reading that places the target until the operator closes
// it, and the field shows the readings' mean and 95 % ellipse under the
// marker.
class TPrecisionView : public QObject
{
    Q_OBJECT

public:
    TPrecisionView(TTerrainPanel &terrain, TShape &target, TBaselineChoice &baseline,
                   TErrorHold &errors, QWidget &window, QObject *parent = nullptr);

    QAction *action() const { return m_action; }

    // A reading that placed the target, while a measurement runs.
    void add(quint8 angleA, quint8 angleB, QPointF millimetres);
    // The field's pixels changed: the mean and ellipse follow.
    void setGeometry(const TFieldGeometry &geometry);
    // The distance changed from `oldMm`: the run's positions scale with it.
    void rescale(int oldMm, int newMm);

private:
    void open();
    void end();
    void showOnField();

    TBaselineChoice &m_baseline;
    TErrorHold &m_errors;
    QWidget &m_window;
    TPrecisionRun *m_run;
    TPrecisionOverlay *m_overlay;
    QAction *m_action;
    QPointer<TPrecisionPanel> m_panel;
    TFieldGeometry m_geometry;
};
