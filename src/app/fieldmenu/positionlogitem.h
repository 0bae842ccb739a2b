// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/replytimes.h"

#include <QObject>
#include <QPoint>
#include <QPointF>

#include <optional>

class QAction;
class QWidget;
class TErrorHold;
class TPositionLog;

// The position log as the field's menu offers it: one item that asks for a
// file and starts the log, or names the file and stops it.
class TPositionLogItem : public QObject
{
    Q_OBJECT

public:
    TPositionLogItem(TErrorHold &errors, QWidget &window, QObject *parent = nullptr);

    QAction *action() const { return m_action; }

    // One line for a display step. A failed write stops the log and raises.
    void append(std::optional<quint8> angleA, std::optional<quint8> angleB,
                std::optional<QPoint> placed, std::optional<QPointF> millimetres,
                const TReplyTimes &replyTimes);

private:
    void toggle();
    void stop();

    TErrorHold &m_errors;
    QWidget &m_window;
    TPositionLog *m_log;
    QAction *m_action;
};
