// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QComboBox;
class TErrorHold;
class THistogramPlot;
class TPlotHistory;
class TTimePlot;

// The "Tracés" tool window: the target's x and y over time, and how the
// beacons' reply times and the time between readings spread, over the last
// 30 s or 5 min of readings. It stands beside the main window without
// taking the keyboard from it; closing it only hides it.
class TPlotsWindow : public QWidget
{
    Q_OBJECT

public:
    TPlotsWindow(const TPlotHistory &history, TErrorHold &errors, QWidget *parent);

    // A reading was kept: the plots draw again, once, when next painted.
    void followHistory();

    TTimePlot *xPlot() const { return m_x; }
    TTimePlot *yPlot() const { return m_y; }

private:
    void setWindowSeconds(double seconds);

    QComboBox *m_span;
    TTimePlot *m_x;
    TTimePlot *m_y;
    THistogramPlot *m_replyA;
    THistogramPlot *m_replyB;
    THistogramPlot *m_between;
};
