// SPDX-License-Identifier: MIT
#pragma once

#include "link/TBeaconLine.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>

// One serial line to one beacon, over QSerialPort: 9600 baud, 8N1, no flow
// control, exclusive use, binary, DTR and RTS raised, 4096-byte buffers.
// Failures raise ESerialError with the texts the operator knows.
class TApdComPort : public QObject, public TBeaconLine
{
    Q_OBJECT

public:
    explicit TApdComPort(QObject *parent = nullptr);
    ~TApdComPort() override;

    // The device the line opens, as its owner maps the line number; only
    // while closed.
    QString DevicePath() const;
    void setDevicePath(const QString &path);

    bool Open() const override;
    // true: opens DevicePath(), PortOpen fires
    // before returning; false: closes, drops unread bytes, PortClose fires.
    void setOpen(bool open);

    bool ByteReady() override;
    quint8 ReadByte() override;
    // Queues the text and returns; a text the line cannot take raises, and
    // queues nothing.
    void SendText(const QByteArray &text) override;

    // Bytes handed to the line that have not left it yet.
    qint64 OutBuffUsed() const;

Q_SIGNALS:
    void PortOpen();
    void PortClose();
    // Bytes were handed over for sending (the TX light follows this).
    void TextSent();
    // Received bytes are waiting to be read.
    void BytesArrived();
    // The device failed under the program (unplugged, other side gone, bytes
    // refused).
    // The line is already closed when this fires.
    void LineLost();

private:
    void requireOpen() const;
    void closeLine();
    void onPortError(QSerialPort::SerialPortError error);
    void closeLostLine(quint64 opening);
    QString openFailureText() const;

    QSerialPort *m_port;
    QString m_devicePath;
    // Set while setOpen(false) runs: its handlers may run pending events, and
    // the three line operations must stay quiet then.
    bool m_closing = false;
    // The device failed; the line closes at the next pass of the event loop.
    bool m_lost = false;
    // The system's reason for the failure.
    QString m_lostReason;
    // Counts openings, so that a deferred close never hits a later opening.
    quint64 m_opening = 0;
};
