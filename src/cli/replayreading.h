// SPDX-License-Identifier: MIT
#pragma once

#include "cli/readingsource.h"
#include "session/sessionplayer.h"

#include <QString>

// Readings from a recorded session, played through a reader of its own as
// the window plays it back: the recorded replies at their recorded delays
// (scaled by the speed), the reply times the recorded ones. No line is
// opened. Once played, its unreadable lines and a cut-short end are noted,
// as the window's box tells them.
class TReplayReading : public TReadingSource
{
    Q_OBJECT

public:
    TReplayReading(QString path, TSessionPlayer::Speed speed, QObject *parent = nullptr);
    ~TReplayReading() override;

    // Reads the whole session; raises EAppError with the loader's text when
    // it cannot be read.
    void load();
    void start() override;
    void stop() override;

Q_SIGNALS:
    // The session marks a survey's point here, among its readings.
    void marked(const TSessionMark &mark);
    // The survey's window closed here while a point took readings.
    void surveyClosed();

private:
    bool playReading();
    void played();

    QString m_path;
    TSessionPlayer::Speed m_speed;
    TSilentTrafficLog m_log;
    TSessionPlayer *m_player = nullptr;
};
