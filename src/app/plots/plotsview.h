// SPDX-License-Identifier: MIT
#pragma once

#include "series/plotseries.h"

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;
class TErrorHold;
class TPlotsWindow;
class TPrecisionView;
class TTrackingStage;

// "Tracés…" in the field's menu: keeps the last minutes of readings from
// the tool's start, so that the window shows them as soon as it opens, and
// opens the "Tracés" window beside the main one.
class TPlotsView : public QObject
{
    Q_OBJECT

public:
    TPlotsView(TErrorHold &errors, QWidget &window, TTrackingStage &stage,
               QObject *parent = nullptr);

    // While the precision panel is open, the window shows how far its run's
    // positions fall from their mean, and follows the run.
    void followPrecision(TPrecisionView &precision);

    QAction *action() const { return m_action; }
    const TPlotHistory &history() const { return m_history; }

private:
    void open();
    void follow(const TTrackedReading &reading);
    void followRun();
    void showRun();

    TErrorHold &m_errors;
    QWidget &m_window;
    TPlotHistory m_history;
    QAction *m_action;
    QPointer<TPlotsWindow> m_plots;
    TPrecisionView *m_precision = nullptr;
};
