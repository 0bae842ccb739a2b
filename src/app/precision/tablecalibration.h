// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/calibration.h"
#include "positioning/readingfeed.h"
#include "settings/calibrationsetting.h"

#include <QObject>
#include <QPointF>

#include <optional>
#include <vector>

class QAction;
class TBaselineChoice;
class TErrorHold;
class TRzRegIniFile;

// Where the beacons stand on the table: their nominal places from the
// distance between them, or the calibration fitted to known points and kept
// in the settings. Every position in millimetres comes from here.
class TTableCalibration : public QObject, public TTableSource
{
    Q_OBJECT

public:
    TTableCalibration(TRzRegIniFile &store, TBaselineChoice &baseline, TErrorHold &errors,
                      QObject *parent = nullptr);

    // "Oublier l'étalonnage", enabled while a calibration is in force.
    QAction *forgetAction() const { return m_forget; }

    // A calibration the store cannot read is reported once and counts as none.
    const std::optional<TCalibration> &calibration();
    bool inForce() { return calibration().has_value(); }
    TTablePoses poses();
    std::optional<TTablePoses> calibratedPoses() override;
    int distanceMm() override;
    // The target's position for two angle bytes, or nothing where the
    // bearings do not meet in front of both beacons.
    std::optional<QPointF> positionMm(quint8 angleA, quint8 angleB);

    // The known points gathered for the next fit, while the program runs.
    const std::vector<TCalibrationPoint> &points() const { return m_points; }
    void addPoint(const TCalibrationPoint &point);
    // Fits the poses to every point so far and applies them; a set that
    // cannot fix them raises with the reason, and nothing changes.
    void calibrate();
    // Back to the nominal places; the points go too, for a fresh start.
    void forget();

Q_SIGNALS:
    // The poses in use changed: calibrated, forgotten, or the distance the
    // nominal places follow.
    void changed();
    void pointsChanged();

private:
    void showInForce();
    // Runs a write of the setting, then has everything follow the poses.
    template <typename Write>
    void store(Write &&write);

    TCalibrationSetting m_setting;
    TBaselineChoice &m_baseline;
    TErrorHold &m_errors;
    QAction *m_forget;
    std::vector<TCalibrationPoint> m_points;
};
