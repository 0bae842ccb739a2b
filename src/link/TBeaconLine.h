// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QtGlobal>

// What a reading needs of one beacon's line. The serial line is one; a
// test's scripted line or a recorded session can be another.
class TBeaconLine
{
public:
    virtual ~TBeaconLine() = default;

    virtual bool Open() const = 0;
    // Whether a received byte waits to be read; never waits itself.
    virtual bool ByteReady() = 0;
    // Removes and returns the oldest received byte; only after ByteReady().
    virtual quint8 ReadByte() = 0;
    // Queues exactly the text's bytes and returns without waiting for them.
    virtual void SendText(const QByteArray &text) = 0;
};

// Where the traffic with the beacons is written, one line per event: in the
// window, the console.
class TTrafficLog
{
public:
    virtual ~TTrafficLog() = default;
    virtual void addLine(const QString &format, const QVariantList &args = {}) = 0;
};

// Logs the command as "[TxA] ?" and then sends it: the line is in the log
// even when the send fails.
void sendCommand(TTrafficLog &log, TBeaconLine &line, const QString &letter,
                 const QByteArray &text);
