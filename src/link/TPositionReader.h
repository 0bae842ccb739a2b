// SPDX-License-Identifier: MIT
#pragma once

#include "base/protocol.h"

#include <QElapsedTimer>
#include <QObject>

#include <optional>

class TBeaconLine;
class TTrafficClock;
class TTrafficLog;

// The two angles a reading took, each absent when that beacon sent none, and
// how long each beacon took to answer: milliseconds from its request handed
// to the line to its end marker read, absent when the end marker never came.
struct TReadingAngles
{
    std::optional<quint8> angleA;
    std::optional<quint8> angleB;
    std::optional<double> replyMsA;
    std::optional<double> replyMsB;
};

// How a reading's wait ended.
enum class TReadingEnd {
    Replies,  // both end markers came
    Deadline, // the deadline passed first
    Stopped,  // a stop request, or a failing line, ended it without a result
};

// One position reading at a time over the two beacons' lines: bytes already
// waiting are logged and set aside, "?" goes to A and then to B, and the
// replies are collected, one byte per line per pass, until both end markers
// have come or the deadline has passed. The wait runs the event loop, so
// every handler of the program can run inside a reading; a reading asked for
// then returns at once, and a stop request ends the wait without a result.
class TPositionReader : public QObject
{
    Q_OBJECT

public:
    TPositionReader(TBeaconLine &lineA, TBeaconLine &lineB, TTrafficLog &log,
                    QObject *parent = nullptr);

    // The angles of one reading; empty when a reading was already in progress
    // or was stopped. A failing line raises, after readingEnded() when the
    // wait had begun.
    std::optional<TReadingAngles> read();

    // Ends the reading in progress without a result. A request made while no
    // reading waits is dropped when the next wait begins.
    void requestStop() { FStopRequested = true; }

    bool reading() const { return FReading; }
    bool stopRequested() const { return FStopRequested; }

    // The program always waits two seconds; tests may shorten it. NoDeadline:
    // the wait ends only by its replies, a stop or deadlineReached().
    static constexpr int NoDeadline = -1;
    void setDeadlineMs(int ms) { m_deadlineMs = ms; }
    // Ends the reading in progress as its deadline would: with the timeout
    // line when a reply is incomplete, and a result. For a reading whose
    // deadline another clock keeps (a session played back).
    void deadlineReached() { FDeadlineReached = true; }

    // Times the replies by `clock`; without one (null), by a monotonic clock
    // of the reader's own read at each byte. Not owned.
    void setClock(TTrafficClock *clock) { m_clock = clock; }

    // How the last reading's wait ended.
    TReadingEnd lastEnd() const { return m_lastEnd; }

Q_SIGNALS:
    // Both requests are out and the wait begins.
    void readingStarted();
    // The wait is over, whichever way it ended.
    void readingEnded();

private:
    void setAsideWaitingBytes(TBeaconLine &line, const char *format);
    void endReading(TReadingEnd how);
    // The time of the byte just sent or read, in tenths of a millisecond.
    qint64 byteTenths();

    TBeaconLine &m_lineA;
    TBeaconLine &m_lineB;
    TTrafficLog &m_log;
    int m_deadlineMs = protocol::ReadingDeadlineMs;
    TTrafficClock *m_clock = nullptr;
    QElapsedTimer m_ownClock;
    TReadingEnd m_lastEnd = TReadingEnd::Replies;
    bool FReading = false;
    bool FStopRequested = false;
    bool FDeadlineReached = false;
};
