// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/calibration.h"
#include "positioning/precision.h"
#include "positioning/precisionrun.h"
#include "settings/baselinesetting.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

// The "Précision" tool window, a view of a run of readings: its figures, the
// spread the geometry predicts for its angle spread, and, once the operator
// has typed where the target really stands, how far off they are; from
// there, known points for calibrating the beacons. It stands beside the main
// window without
// taking the focus from it, so the keys keep driving the readings; only the
// two true-position fields take the focus, when clicked into.
class TPrecisionPanel : public QWidget
{
    Q_OBJECT

public:
    TPrecisionPanel(TPrecisionRun &run, QWidget *parent);

    const std::vector<PrecisionReading> &readings() const { return m_run.readings(); }
    const PrecisionSummary &summary() const { return m_run.summary(); }
    // Set when both fields hold a number.
    std::optional<QPointF> truePositionMm() const;
    // Every line of the panel, as "Copier" puts it on the clipboard.
    QString panelText() const;

    // Where the beacons stand: the predicted spread is worked out with these.
    void setPoses(const TTablePoses &poses);
    // The calibration in force, if any, shown one line per beacon.
    void setCalibration(const std::optional<TCalibration> &calibration);
    void setPointCount(int count);
    // A point chosen on the field, for the operator to correct.
    void setTruePosition(QPointF mm);

Q_SIGNALS:
    // After every change of the run and every true-position edit.
    void changed();
    // The operator closed the window.
    void closed();
    // "Ajouter le point": the run's mean angles at the typed position. The
    // run starts again and the position is cleared once it is taken.
    void pointAdded(const TCalibrationPoint &point);
    void calibrateRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *makeMillimetreField(const char *name);
    void refresh();
    std::optional<BiasRms> bias() const;
    QString expectedLine() const;
    QStringList calibrationText() const;
    void addPoint();

    TPrecisionRun &m_run;
    TTablePoses m_poses = nominalPoses(baselinemm::Default);
    std::optional<TCalibration> m_calibration;
    int m_pointCount = 0;

    QLabel *lblCount = nullptr;
    QLabel *lblMean = nullptr;
    QLabel *lblSd = nullptr;
    QLabel *lblExpected = nullptr;
    QLabel *lblEllipse = nullptr;
    QLabel *lblAngles = nullptr;
    QLineEdit *edTrueX = nullptr;
    QLineEdit *edTrueY = nullptr;
    QLabel *lblBias = nullptr;
    QPushButton *btnAddPoint = nullptr;
    QLabel *lblPoints = nullptr;
    QPushButton *btnCalibrate = nullptr;
    QLabel *lblBeaconA = nullptr;
    QLabel *lblBeaconB = nullptr;
    QLabel *lblResidual = nullptr;
    QPushButton *btnRestart = nullptr;
    QPushButton *btnCopy = nullptr;
};
