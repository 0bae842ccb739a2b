// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QPoint;
class TErrorHold;
class TqvConsole;

// The console's context menu: the text control's own items, then recording
// the console into a file, switching that recording off and on again, and
// clearing the view.
class TConsoleMenu : public QObject
{
    Q_OBJECT

public:
    TConsoleMenu(TqvConsole &console, TErrorHold &errors, QObject *parent = nullptr);

private:
    void showMenu(const QPoint &pos);
    void switchRecording(bool on);

    TqvConsole &m_console;
    TErrorHold &m_errors;
};
