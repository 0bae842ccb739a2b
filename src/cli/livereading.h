// SPDX-License-Identifier: MIT
#pragma once

#include "cli/readingsource.h"

#include <QDeadlineTimer>
#include <QString>
#include <QTimer>

class TBeaconLink;
class TCliSettings;
class TPositionReader;

// Readings from the beacons, as the window takes them: both lines opened
// together, the beacons initialised and their sweeping started (F2, F3),
// then one reading at once and one every period (F6), a tick that falls
// while a reading waits being lost. Stopping ends the reading in progress,
// stops the sweeping (F4) and closes the lines.
class TLiveReading : public TReadingSource
{
    Q_OBJECT

public:
    // `deviceA`, `deviceB`: each beacon's device instead of the settings'
    // line, when not empty. `init`: the beacons are initialised and their
    // sweeping started, and stopped at the end.
    TLiveReading(TCliSettings &settings, QString deviceA, QString deviceB, bool init,
                 QObject *parent = nullptr);
    ~TLiveReading() override;

    // Raises ESamePort or ELineOpenError when the lines cannot be opened.
    void start() override;
    void stop() override;

private:
    void tick();
    QString deviceOf(int slot);
    void stopSweeping();
    void closeOnceSent();
    void finish();

    TCliSettings &m_settings;
    QString m_deviceA;
    QString m_deviceB;
    bool m_init;
    TSilentTrafficLog m_log;
    TBeaconLink *m_link;
    TPositionReader *m_reader;
    QTimer m_timer;
    // Waits for the stop commands to leave before the lines close.
    QTimer m_drain;
    QDeadlineTimer m_drainDeadline;
    bool m_stopping = false;
    bool m_finished = false;
};
