// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/tableposes.h"

#include <QPointF>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QGridLayout;
class TErrorHold;
class TErrorPlot;
class THistogramPlot;
class TPlotHistory;
class TTimePlot;

// The "Tracés" tool window: the target's x and y over time, and how the
// beacons' reply times and the time between readings spread, over the last
// 30 s or 5 min of readings; while a precision run is measured, how far its
// positions fall from their mean. It stands beside the main window without
// taking the keyboard from it; closing it only hides it.
class TPlotsWindow : public QWidget
{
    Q_OBJECT

public:
    TPlotsWindow(const TPlotHistory &history, TErrorHold &errors, QWidget *parent);

    // A reading was kept: the plots draw again, once, when next painted.
    void followHistory();

    // The precision run's positions and their predicted spread, beside the
    // other plots; hidden again once the run ends.
    void showRunErrors(const std::vector<QPointF> &positionsMm,
                       const std::optional<TPredictedSpread> &predicted);
    void hideRunErrors();

    TTimePlot *xPlot() const { return m_x; }
    TErrorPlot *errorPlot() const { return m_errors; }
    TTimePlot *yPlot() const { return m_y; }

private:
    void setWindowSeconds(double seconds);

    QComboBox *m_span;
    TTimePlot *m_x;
    TTimePlot *m_y;
    THistogramPlot *m_replyA;
    THistogramPlot *m_replyB;
    THistogramPlot *m_between;
    TErrorPlot *m_errors;
    QGridLayout *m_lines = nullptr;
};
