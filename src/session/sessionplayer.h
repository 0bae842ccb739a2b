// SPDX-License-Identifier: MIT
#pragma once

#include "link/TBeaconLine.h"
#include "link/trafficclock.h"
#include "session/session.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

class TPositionReader;
class TSessionPlayer;

// One beacon's line as a played session feeds it: the recorded replies land
// on it as the player releases them, and the reader's requests are matched
// with the recorded ones.
class TPlayedLine : public TBeaconLine
{
public:
    TPlayedLine(TSessionPlayer &player, char letter) : m_player(player), m_letter(letter) {}

    bool Open() const override;
    bool ByteReady() override { return !m_bytes.isEmpty(); }
    quint8 ReadByte() override;
    void SendText(const QByteArray &text) override;

    // A recorded byte received at `tenths` is now waiting.
    void land(quint8 byte, qint64 tenths) { m_bytes.append({byte, tenths}); }

private:
    TSessionPlayer &m_player;
    char m_letter;
    QList<std::pair<quint8, qint64>> m_bytes;
};

// Plays a recorded session back through a reader of its own, as live lines
// would feed it: each recorded request (a "?" to A, then to B) starts a
// reading, commands sent in between or during a reading are shown as they
// went, and the recorded bytes arrive at their recorded delays, scaled
// by the speed, one after another in the order the live reader took them.
// The reader's deadline is the recording's: a reading ends where the
// recording's did. Its clock gives the recorded times, so a reply takes as
// long on replay as it took when recorded. No widget.
class TSessionPlayer : public QObject, public TTrafficClock
{
    Q_OBJECT

public:
    enum class Speed { Normal, Fourfold, Fastest };

    // `log` shows the traffic, as the console does live.
    TSessionPlayer(TSession session, TTrafficLog &log, QObject *parent = nullptr);
    ~TSessionPlayer() override;

    const TSession &session() const { return m_session; }
    TPositionReader &reader() const { return *m_reader; }

    // Runs at each recorded request and reads with reader(); false when no
    // reading can start now (it is asked again shortly). Must not raise.
    void setReadingDue(std::function<bool()> due) { m_readingDue = std::move(due); }

    // Applies to the gap being waited too: what is left of it is scaled anew.
    void setSpeed(Speed speed);
    Speed speed() const { return m_speed; }
    void start();
    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    // Plays up to the end of the next reading, then pauses.
    void step();
    // Ends the playback; a reading in progress ends without a result.
    void stop();
    bool isFinished() const { return m_finished; }
    int readingsPlayed() const { return m_readings; }

    qint64 lastByteTenths() override { return m_now; }
    qint64 nowTenths() override { return m_now; }

    // From the played lines.
    void byteRead(qint64 tenths);
    void textSent(char line, const QByteArray &text);

Q_SIGNALS:
    // Paused, resumed, a reading played.
    void progressed();
    // The playback is over, played to its end or stopped.
    void finished();
    // The reading about to be played is the first of a survey's point:
    // told before the reading starts.
    void marked(const TSessionMark &mark);
    // The survey's window closed here while a point took readings.
    void surveyClosed();

private:
    void advance();
    void scheduleNext();
    // A recorded gap as the speed plays it.
    int playedMs(qint64 recordedMs) const;
    bool requestAt(qsizetype index) const;
    void playReading();
    // Tells the marks that follow the reading requested at `request`, before
    // the next request: that reading is their point's first.
    void tellMarksOf(qsizetype request);
    // A reply's byte comes from `index` on, before the next request.
    bool bytesFollow(qsizetype index) const;
    void finish();

    TSession m_session;
    TTrafficLog &m_log;
    TPlayedLine m_lineA;
    TPlayedLine m_lineB;
    TPositionReader *m_reader;
    std::function<bool()> m_readingDue;
    QTimer m_timer;
    Speed m_speed = Speed::Normal;
    qsizetype m_next = 0;
    qint64 m_now = 0;
    int m_readings = 0;
    // Marks told, and marks the playback has gone past.
    qsizetype m_marksPlayed = 0;
    qsizetype m_marksPassed = 0;
    bool m_started = false;
    bool m_inReading = false;
    // A byte released in a reading waits for the reader to take it.
    bool m_awaitingRead = false;
    // The timer waits to ask for a reading again, not for a recorded gap.
    bool m_retrying = false;
    bool m_paused = false;
    bool m_pauseAfterReading = false;
    bool m_finished = false;
    // The survey's window closed after the reading being played.
    bool m_surveyClosedAfterReading = false;
};
