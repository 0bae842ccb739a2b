// SPDX-License-Identifier: MIT
#pragma once

#include "survey/surveymodel.h"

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
class TSurveyLoader;

// The "Relevé du terrain" tool window over a survey model: the test points,
// a grid over the table or a file's, measured one after the other. The
// operator puts the target on the point to measure and presses "Mesurer le
// point"; the next readings the window publishes, however they are read and
// whether or not they place the target, are that point's, and the survey
// moves on to the next point. The window shows what the model tells it
// changed: a reading redraws its point's row and the table's lines. A
// survey saved to a file is opened again, read away from the window, to go
// on where it stopped. Like the precision window it stands beside the main
// window without taking the focus from it, so F5 keeps reading.
class TSurveyPanel : public QWidget
{
    Q_OBJECT

public:
    // The readings per point come from the store; one it cannot read raises.
    TSurveyPanel(TSurveyModel &model, TRzRegIniFile &store, TErrorHold &errors, QWidget *parent);
    ~TSurveyPanel() override;

    TSurveyModel &model() const { return m_model; }
    const std::vector<TSurveyPoint> &points() const { return m_model.points(); }
    const TSurveyFigures &figures() const { return m_model.figures(); }
    int currentPoint() const { return m_model.currentPoint(); }
    bool collecting() const { return m_model.collecting(); }
    void choosePoint(int index) { m_model.choosePoint(index); }

    // The table's width along x (the distance between the beacons), for the
    // grid.
    void setTableWidth(int mm) { m_tableWidthMm = mm; }
    // Writes the field's pictures into the export's folder too.
    void setPictureWriter(std::function<void(const QString &folder)> writer)
    {
        m_writePictures = std::move(writer);
    }

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void makeGrid();
    void askPointsFile();
    void measure();
    void askExportFolder();
    void exportTo(const QString &folder);
    void askSaveFile();
    void saveTo(const QString &path);
    void askSurveyFile();
    void loaded();
    void readingsPerPointChanged(int count);
    void showAll();
    void showRow(int row);
    void showTable();
    void showProgress();

    TSurveyModel &m_model;
    TRzRegIniFile &m_store;
    TErrorHold &m_errors;
    TSurveyLoader *m_loader;
    int m_tableWidthMm = 3000;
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
