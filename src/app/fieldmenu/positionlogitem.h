// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <optional>

class QAction;
class QWidget;
class TErrorHold;
class TPositionLog;
class TTrackingStage;
struct TTrackedReading;

// The position log as the field's menu offers it: one item that asks for a
// file and starts the log, or names the file and stops it.
class TPositionLogItem : public QObject
{
    Q_OBJECT

public:
    // Each reading that the display step took is one line, with the
    // tracker's columns while it runs.
    TPositionLogItem(TErrorHold &errors, QWidget &window, TTrackingStage &stage,
                     QObject *parent = nullptr);

    QAction *action() const { return m_action; }

private:
    // A failed write stops the log and raises.
    void append(const TTrackedReading &tracked);
    void toggle();
    void stop();

    TErrorHold &m_errors;
    QWidget &m_window;
    TPositionLog *m_log;
    QAction *m_action;
};
