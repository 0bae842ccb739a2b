// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointF>

class QAction;
class TErrorHold;
class TPrecisionMapLegend;
class TPrecisionMapOverlay;
class TShape;
class TPrecisionRun;
class TTableCalibration;
class TTerrainPanel;

// "Carte de précision" from the field's menu: the field shaded by the error
// the geometry predicts for the current run's angle spread, or for one
// step's rounding while the run has fewer than two readings.
class TPrecisionMapView : public QObject
{
    Q_OBJECT

public:
    TPrecisionMapView(TTerrainPanel &terrain, TShape &target, const TPrecisionRun &run,
                      TTableCalibration &calibration, TErrorHold &errors,
                      QObject *parent = nullptr);

    QAction *action() const { return m_action; }
    TPrecisionMapOverlay *overlay() const { return m_overlay; }

    // The table's origin in the field's pixels, and its scale.
    void setFrame(QPointF originPx, double pixelsPerMm);
    // Worked out again for what changed: the poses or the run's spread.
    void redraw();

private:
    void setShown(bool shown);

    const TPrecisionRun &m_run;
    TTableCalibration &m_calibration;
    TErrorHold &m_errors;
    TPrecisionMapOverlay *m_overlay;
    TPrecisionMapLegend *m_legend;
    QAction *m_action;
    QPointF m_originPx;
    double m_pixelsPerMm = 0.0;
};
