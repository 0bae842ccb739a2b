// SPDX-License-Identifier: MIT
#pragma once

#include "base/errors.h"

#include <QObject>

#include <functional>
#include <memory>

class TApdComPort;
class TBeaconLine;
class TTappedLine;
class TTrafficLog;
class TTrafficTap;

// Both line numbers, or both devices, name one port.
class ESamePort : public EAppError
{
public:
    ESamePort();
};

// One line could not be opened: `letter` names it, the message is the cause.
class ELineOpenError : public EAppError
{
public:
    ELineOpenError(QString letter, const QString &cause);
    const QString &letter() const noexcept { return m_letter; }

private:
    QString m_letter;
};

// What the operator reads when a line could not be opened: which beacon,
// then the cause on a line of its own ("\r", the classic line break).
QString lineOpenFailureText(const ELineOpenError &error);
// What the operator reads when a line fails under the program.
QString lineLostText(const QString &letter);

// The pair of lines to the beacons, A and B, opened and closed together.
// Owns both serial lines; widgets only watch them.
class TBeaconLink : public QObject
{
    Q_OBJECT

public:
    // `devicePathOf` gives the device a line number opens; it may raise.
    TBeaconLink(TTrafficLog &log, std::function<QString(int)> devicePathOf,
                QObject *parent = nullptr);
    ~TBeaconLink() override;

    TApdComPort *portA() const { return m_portA; }
    TApdComPort *portB() const { return m_portB; }
    TTrafficLog &log() const { return m_log; }

    // Both lines open.
    bool active() const;
    // Neither line open: a line's device may be chosen then.
    bool closed() const;

    // Opens A on line number `numberA`, then B. Two numbers, or two devices,
    // that name one port raise ESamePort and open nothing. A failure raises
    // ELineOpenError and leaves open what was open, so that A stays open
    // while B's failure is on screen; the caller closes.
    void open(int numberA, int numberB);
    // Closes A, then B; a failure raises and ends it.
    void close();

    // Every byte that passes either line goes by `tap` from now on. Not owned.
    void setTap(TTrafficTap &tap);
    // The lines as the reading and the commands use them: through the tap.
    TBeaconLine &lineA() const;
    TBeaconLine &lineB() const;

    // Logs "[TxA] UUUUU" (or B), then sends the text on that port's line:
    // the one way a command goes out.
    void SendCommand(TApdComPort *port, const QByteArray &text);

Q_SIGNALS:
    // A line failed under the program; both are closed by now.
    void lineLost(const QString &letter);

private:
    void closeAfterLoss(const QString &letter);

    TTrafficLog &m_log;
    std::function<QString(int)> m_devicePathOf;
    TApdComPort *m_portA;
    TApdComPort *m_portB;
    std::unique_ptr<TTappedLine> m_tappedA;
    std::unique_ptr<TTappedLine> m_tappedB;
};
