// SPDX-License-Identifier: MIT
#pragma once

#include "tracking/streamrecord.h"
#include "tracking/trackedreading.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

class QHostInfo;
class QUdpSocket;

// The live stream: one UDP datagram per reading to a host and port (a
// broadcast or multicast address too), each one JSON object of
// streamObject(). A send that fails never stops a reading: the stream keeps
// going and says why once, until a send succeeds again.
class TPositionStream : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 9870;

    explicit TPositionStream(QObject *parent = nullptr);
    ~TPositionStream() override;

    // Where the datagrams go; the host is a numeric address (IPv4 or IPv6),
    // in force at once, or a name, looked up once without blocking the
    // caller: until its address comes, readings sent are dropped, not held,
    // and then destinationReady or destinationFailed follows through the
    // event loop. Raises EAppError with a French text for a host that cannot
    // be used, and the destination before stands.
    void setDestination(const QString &host, quint16 port);
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    // A name's address is awaited.
    bool resolving() const { return m_lookupId >= 0; }

    // The stream starts again: the next datagram's seq is 1.
    void restart() { m_seq.restart(); }
    // Sends the reading's datagram; `nowMs` is the wall clock at the
    // reading's end, in milliseconds since the epoch.
    void send(const TTrackedReading &reading, qint64 nowMs);
    // The last datagram's seq: those sent since the stream or its readings'
    // clock started.
    quint64 sentCount() const { return m_seq.last(); }

Q_SIGNALS:
    // A send failed, with the reason in French; once until one succeeds.
    void sendFailed(const QString &reason);
    // The name given last has its address: readings go there from now on.
    void destinationReady();
    // The name given last cannot be used, the reason in French; readings
    // go nowhere.
    void destinationFailed(const QString &reason);

private:
    void abortLookup();
    void lookedUp(const QHostInfo &found);
    // Raises EAppError, naming host and port, when no socket can reach the
    // address.
    void useAddress(const QHostAddress &address, const QString &host, quint16 port);

    QUdpSocket *m_socket;
    QString m_host;
    QHostAddress m_address;
    quint16 m_port = DefaultPort;
    TStreamSequence m_seq;
    bool m_failing = false;
    int m_lookupId = -1;
};

// Where datagrams go, as the operator reads it: "192.0.2.7:9870",
// "[fd00::7]:9870", "balise.local:9870".
QString destinationText(const QString &host, quint16 port);
