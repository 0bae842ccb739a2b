// SPDX-License-Identifier: MIT
#pragma once

#include "base/protocol.h"
#include "link/owedreplies.h"
#include "link/reading.h"

#include <QElapsedTimer>
#include <QObject>

#include <optional>

class TBeaconLine;
class TTrafficClock;
class TTrafficLog;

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

    // One reading, whichever way it ended; empty when a reading was already
    // in progress. A request that cannot be sent raises before the wait; a
    // line that fails during the wait ends the reading as Failed.
    std::optional<TReading> read();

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
    // Ends the reading in progress as a line's failure did when it was
    // recorded: Failed, without a result or a failure to raise (a session
    // played back).
    void failureReached() { FFailureReached = true; }

    // Times the replies by `clock`; without one (null), by a monotonic clock
    // of the reader's own read at each byte. Not owned.
    void setClock(TTrafficClock *clock) { m_clock = clock; }
    // The clock the times are counted on, named in every reading from now on.
    void setReadingClock(const TReadingClock &clock) { m_readingClock = clock; }
    const TReadingClock &readingClock() const { return m_readingClock; }

Q_SIGNALS:
    // Both requests are out and the wait begins.
    void readingStarted();
    // The wait is over, whichever way it ended.
    void readingEnded();

private:
    // What one line brought during a wait: how many bytes, how many of
    // them end markers.
    struct TLineTraffic
    {
        int bytes = 0;
        int endMarkers = 0;
    };

    void setAsideWaitingBytes(TBeaconLine &line, const char *format, TOwedReplies &owed);
    // The wait, from both requests sent to its end.
    TReadingEnd wait(TReading &reading, qint64 sentA, qint64 sentB, TLineTraffic &trafficA,
                     TLineTraffic &trafficB);
    void endReading();
    // The time of the byte just sent or read, and the time now, in tenths
    // of a millisecond.
    qint64 byteTenths();
    qint64 nowTenths();

    TBeaconLine &m_lineA;
    TBeaconLine &m_lineB;
    TTrafficLog &m_log;
    int m_deadlineMs = protocol::ReadingDeadlineMs;
    TTrafficClock *m_clock = nullptr;
    TReadingClock m_readingClock;
    QElapsedTimer m_ownClock;
    TOwedReplies m_owedA;
    TOwedReplies m_owedB;
    bool FReading = false;
    bool FStopRequested = false;
    bool FDeadlineReached = false;
    bool FFailureReached = false;
};
