// SPDX-License-Identifier: MIT
#pragma once

#include "session/session.h"

#include <QObject>

#include <functional>

class QAction;
class QWidget;
class TErrorHold;
class TSessionRecorder;

// The session recording as the field's menu offers it: one item that asks
// for a file and starts recording, or names the file and stops.
class TSessionRecordItem : public QObject
{
    Q_OBJECT

public:
    // `settings` gives the settings in force when a recording starts.
    TSessionRecordItem(TSessionRecorder &recorder, std::function<TSessionSettings()> settings,
                       TErrorHold &errors, QWidget &window, QObject *parent = nullptr);

    QAction *action() const { return m_action; }
    // Ends a recording in progress with its "end" line, as the window closes;
    // a failure raises, the file closed either way.
    void stop();

private:
    void toggle();

    TSessionRecorder &m_recorder;
    std::function<TSessionSettings()> m_settings;
    TErrorHold &m_errors;
    QWidget &m_window;
    QAction *m_action;
};
