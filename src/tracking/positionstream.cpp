// SPDX-License-Identifier: MIT
#include "tracking/positionstream.h"

#include "base/errors.h"
#include "base/guard.h"
#include "tracking/streamrecord.h"

#include <QDateTime>
#include <QHostInfo>
#include <QUdpSocket>
#include <QUrl>

namespace {
const QString NoHostText = QStringLiteral("Aucun hôte n'est donné pour la diffusion des positions");
const QString UnknownHostText = QStringLiteral("L'hôte de diffusion %1 est introuvable");
const QString NoPortText = QStringLiteral("Le port 0 ne peut pas recevoir les positions");
const QString NoSocketText =
    QStringLiteral("Impossible de préparer la diffusion des positions vers %1 : %2");
const QString SendFailedText = QStringLiteral("Impossible de diffuser les positions vers %1 : %2");

// Local datagrams stay on the local network: one hop.
constexpr int MulticastHops = 1;

QString socketReason(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::NetworkError:
        return QStringLiteral("réseau injoignable");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("accès refusé");
    case QAbstractSocket::DatagramTooLargeError:
        return QStringLiteral("datagramme trop grand");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("ressources du système épuisées");
    case QAbstractSocket::UnsupportedSocketOperationError:
        return QStringLiteral("type d'adresse non pris en charge");
    default:
        return QStringLiteral("erreur du réseau");
    }
}
} // namespace

QString destinationText(const QString &host, quint16 port)
{
    const QString shown =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

TPositionStream::TPositionStream(QObject *parent) : QObject(parent), m_socket(new QUdpSocket(this))
{}

TPositionStream::~TPositionStream()
{
    abortLookup();
}

void TPositionStream::setDestination(const QString &host, quint16 port)
{
    const QString name = host.trimmed();
    if (name.isEmpty())
        throw EAppError(NoHostText);
    if (port == 0)
        throw EAppError(NoPortText);
    QHostAddress address;
    if (address.setAddress(name)) {
        useAddress(address, name, port);
        abortLookup();
        m_host = name;
        m_port = port;
        return;
    }
    // A name no resolver could take is refused here, as an address is.
    if (QUrl::toAce(name).isEmpty())
        throw EAppError(UnknownHostText.arg(name));

    // Looked up once, away from the caller: a slow name server blocks
    // neither the window nor the readings, and a send never waits for one.
    abortLookup();
    m_host = name;
    m_port = port;
    m_address.clear();
    m_failing = false;
    m_lookupId = QHostInfo::lookupHost(
        name, this, [this](const QHostInfo &found) { guard::run([&] { lookedUp(found); }); });
}

void TPositionStream::abortLookup()
{
    if (m_lookupId < 0)
        return;
    QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = -1;
}

void TPositionStream::lookedUp(const QHostInfo &found)
{
    // The answer to a name given before the last one no longer counts.
    if (found.lookupId() != m_lookupId)
        return;
    m_lookupId = -1;
    try {
        if (found.error() != QHostInfo::NoError || found.addresses().isEmpty())
            throw EAppError(UnknownHostText.arg(m_host));
        useAddress(found.addresses().constFirst(), m_host, m_port);
    } catch (const EAppError &e) {
        Q_EMIT destinationFailed(e.message());
        return;
    }
    Q_EMIT destinationReady();
}

void TPositionStream::useAddress(const QHostAddress &address, const QString &host, quint16 port)
{
    // A socket of the address's own family: an IPv4 socket cannot reach an
    // IPv6 address, and the multicast options are set per family.
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (m_socket->state() == QAbstractSocket::BoundState &&
        m_socket->localAddress().protocol() != address.protocol())
        m_socket->abort();
    if (m_socket->state() != QAbstractSocket::BoundState &&
        !m_socket->bind(v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4, 0))
        throw EAppError(
            NoSocketText.arg(destinationText(host, port), socketReason(m_socket->error())));
    if (address.isMulticast()) {
        m_socket->setSocketOption(QAbstractSocket::MulticastTtlOption, MulticastHops);
        // A listener on this machine hears the stream too.
        m_socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    }
    // Broadcast addresses need nothing more: Qt allows broadcast on every
    // UDP socket it opens.
    m_address = address;
    m_failing = false;
}

void TPositionStream::send(const TTrackedReading &reading, qint64 nowMs)
{
    if (m_address.isNull())
        return;
    try {
        // The position describes a moment before the reading's end: the
        // middle of its two angles, or the tracker's last angle.
        const qint64 timestampMs = positionTimestampMs(reading, nowMs);
        const qint64 sentMs = QDateTime::currentMSecsSinceEpoch();
        const QByteArray datagram =
            streamObject(reading, m_seq.next(reading.placed.reading.clock), timestampMs, sentMs);
        if (m_socket->writeDatagram(datagram, m_address, m_port) == datagram.size()) {
            m_failing = false;
            return;
        }
        if (m_failing)
            return;
        m_failing = true;
        Q_EMIT sendFailed(
            SendFailedText.arg(destinationText(m_host, m_port), socketReason(m_socket->error())));
    } catch (const std::exception &) {
        // Out of memory building a datagram: this one is lost, the readings go on.
    }
}
