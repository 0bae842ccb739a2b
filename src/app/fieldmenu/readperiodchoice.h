// SPDX-License-Identifier: MIT
#pragma once

#include "settings/readperiodsetting.h"

#include <QObject>

class QAction;
class QMenu;
class QWidget;
class TErrorHold;
class TRzRegIniFile;

// The automatic reading's period, asked for from the commands' context menu
// (a right-click on the commands group, its buttons included) and kept in
// the settings.
class TReadPeriodChoice : public QObject
{
    Q_OBJECT

public:
    TReadPeriodChoice(QWidget &commands, TRzRegIniFile &store, TErrorHold &errors, QWidget &window,
                      QObject *parent = nullptr);

    QAction *action() const { return m_action; }

    // Read at the first call; a value the store cannot read is reported
    // once, after the handler or the reading, and the default stands for it.
    int ms();

Q_SIGNALS:
    // The period in use changed, even when the settings refused to keep it.
    void changed(int ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ask();
    void set(int ms);

    TReadPeriodSetting m_setting;
    TErrorHold &m_errors;
    QWidget &m_window;
    QAction *m_action;
    QMenu *m_menu;
};
