// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/survey.h"

#include <QPointF>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TErrorHold;
class TRzRegIniFile;

// The "Relevé du terrain" tool window: the test points, a grid over the
// table or a file's, measured one after the other. The operator puts the
// target on the point to measure and presses "Mesurer le point"; the next
// readings the window publishes, however they are read and whether or not
// they place the target, are that point's, and the survey moves on to the
// next point. Each point's figures and the table's follow every reading.
// A survey saved to a file is opened again to go on where it stopped.
// Like the precision window it stands beside the main window without taking
// the focus from it, so F5 keeps reading.
class TSurveyPanel : public QWidget
{
    Q_OBJECT

public:
    // The readings per point come from the store; one it cannot read raises.
    TSurveyPanel(TRzRegIniFile &store, TErrorHold &errors, QWidget *parent);

    const std::vector<TSurveyPoint> &points() const { return m_points; }
    const TSurveyFigures &figures() const { return m_figures; }
    // The point to measure next, or -1 once every point has readings.
    int currentPoint() const { return m_current; }
    // A point is taking readings.
    bool collecting() const { return m_remaining > 0; }

    // The table's width along x (the distance between the beacons), for the
    // grid.
    void setTableWidth(int mm) { m_tableWidthMm = mm; }
    // The beacons' poses in force, for the spread they predict.
    void setGeometry(const TSurveyGeometry &geometry);
    // Every published reading: the point taking readings keeps it.
    void takeReading(const TSurveyReading &reading);
    void setPoints(const std::vector<QPointF> &points);
    // The point to measure next, chosen by the operator to measure it again;
    // not while a point takes readings.
    void choosePoint(int index);
    // Writes the field's pictures into the export's folder too.
    void setPictureWriter(std::function<void(const QString &folder)> writer)
    {
        m_writePictures = std::move(writer);
    }

Q_SIGNALS:
    // The points, their readings or the current point changed.
    void changed();
    // The first reading since "Mesurer le point" was taken: it and the
    // ones after it, `readings` in all, are the point `index`'s, truly at
    // `trueMm`.
    void pointStarted(int index, QPointF trueMm, int readings);
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void makeGrid();
    void askPointsFile();
    void loadPointsFile(const QString &path);
    void measure();
    void askExportFolder();
    void exportTo(const QString &folder);
    void askSaveFile();
    void saveTo(const QString &path);
    void askSurveyFile();
    void openFrom(const QString &path);
    void readingsPerPointChanged(int count);
    void recompute();
    void refresh();

    TRzRegIniFile &m_store;
    TErrorHold &m_errors;
    std::vector<TSurveyPoint> m_points;
    TSurveyFigures m_figures;
    TSurveyGeometry m_geometry;
    int m_tableWidthMm = 3000;
    int m_current = -1;
    int m_remaining = 0;
    std::function<void(const QString &)> m_writePictures;

    QSpinBox *spDepth = nullptr;
    QComboBox *cbStep = nullptr;
    QSpinBox *spMargin = nullptr;
    QPushButton *btnGrid = nullptr;
    QPushButton *btnLoad = nullptr;
    QSpinBox *spReadings = nullptr;
    QLabel *lblProgress = nullptr;
    QPushButton *btnMeasure = nullptr;
    QTableWidget *tblPoints = nullptr;
    QLabel *lblRms = nullptr;
    QLabel *lblMeanError = nullptr;
    QLabel *lblCep = nullptr;
    QLabel *lblCe95 = nullptr;
    QLabel *lblAvailability = nullptr;
    QLabel *lblReply = nullptr;
    QLabel *lblPoints = nullptr;
    QLabel *lblReadings = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnExport = nullptr;
};
