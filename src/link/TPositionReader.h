// SPDX-License-Identifier: MIT
#pragma once

#include "link/protocol.h"

#include <QObject>

#include <optional>

class TBeaconLine;
class TTrafficLog;

// The two angles a reading took, each absent when that beacon sent none.
struct TReadingAngles
{
    std::optional<quint8> angleA;
    std::optional<quint8> angleB;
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

    // The program always waits two seconds; tests may shorten it.
    void setDeadlineMs(int ms) { m_deadlineMs = ms; }

Q_SIGNALS:
    // Both requests are out and the wait begins.
    void readingStarted();
    // The wait is over, whichever way it ended.
    void readingEnded();

private:
    void setAsideWaitingBytes(TBeaconLine &line, const char *format);
    void endReading();

    TBeaconLine &m_lineA;
    TBeaconLine &m_lineB;
    TTrafficLog &m_log;
    int m_deadlineMs = protocol::ReadingDeadlineMs;
    bool FReading = false;
    bool FStopRequested = false;
};
