// SPDX-License-Identifier: MIT
#pragma once

#include "settings/baselinesetting.h"

#include <QObject>

class QAction;
class QWidget;
class TErrorHold;
class TRzRegIniFile;

// The real distance between the beacons, asked for from the field's menu
// and kept in the settings: every position in millimetres scales with it.
class TBaselineChoice : public QObject
{
    Q_OBJECT

public:
    TBaselineChoice(TRzRegIniFile &store, TErrorHold &errors, QWidget &window,
                    QObject *parent = nullptr);

    QAction *action() const { return m_action; }

    // Read at the first need; a value the store cannot read is reported
    // once, after the handler or the reading, and the default stands for it.
    int mm();

Q_SIGNALS:
    // The distance in use changed, even when the settings refused to keep it.
    void changed(int oldMm, int newMm);

private:
    void ask();
    void set(int mm);

    TBaselineSetting m_setting;
    TErrorHold &m_errors;
    QWidget &m_window;
    QAction *m_action;
};
