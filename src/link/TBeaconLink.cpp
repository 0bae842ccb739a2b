// SPDX-License-Identifier: MIT
#include "link/TBeaconLink.h"

#include "base/guard.h"
#include "link/TApdComPort.h"
#include "link/TBeaconLine.h"
#include "link/devicemap.h"
#include "link/tappedline.h"

namespace {
const QString SamePortMessage =
    QStringLiteral("Les deux balises ne peuvent pas utiliser le même port COM");
const QString OpeningFailedMessage = QStringLiteral("Erreur ouverture port balise ");
const QString CauseCaption = QStringLiteral("Cause : ");
const QString LinkLostText = QStringLiteral("Communications interrompues : balise %1.");
const QString LetterA = QStringLiteral("A");
const QString LetterB = QStringLiteral("B");
} // namespace

ESamePort::ESamePort() : EAppError(SamePortMessage)
{}

ELineOpenError::ELineOpenError(QString letter, const QString &cause)
    : EAppError(cause), m_letter(std::move(letter))
{}

// For beacon B this gives "Erreur ouverture port balise B", a carriage return, then "Cause : " and
// the message.
QString lineOpenFailureText(const ELineOpenError &error)
{
    return OpeningFailedMessage + error.letter() + QLatin1Char('\r') + CauseCaption +
           error.message();
}

QString lineLostText(const QString &letter)
{
    return LinkLostText.arg(letter);
}

TBeaconLink::TBeaconLink(TTrafficLog &log, std::function<QString(int)> devicePathOf,
                         QObject *parent)
    : QObject(parent), m_log(log), m_devicePathOf(std::move(devicePathOf)),
      m_portA(new TApdComPort(this)), m_portB(new TApdComPort(this))
{
    m_portA->setObjectName(QStringLiteral("ApdComPortA"));
    m_portB->setObjectName(QStringLiteral("ApdComPortB"));
    connect(m_portA, &TApdComPort::LineLost, this,
            [this] { guard::run([this] { closeAfterLoss(LetterA); }); });
    connect(m_portB, &TApdComPort::LineLost, this,
            [this] { guard::run([this] { closeAfterLoss(LetterB); }); });
}

bool TBeaconLink::active() const
{
    return m_portA->Open() && m_portB->Open();
}

// Not the opposite of active(): with just one line open, both return false.
bool TBeaconLink::closed() const
{
    return !m_portA->Open() && !m_portB->Open();
}

void TBeaconLink::open(int numberA, int numberB)
{
    // Compared before any device is looked up, so equal numbers raise ESamePort even when they map
    // to no device.
    if (numberA == numberB)
        throw ESamePort();
    QString letter;
    try {
        // A device the settings cannot give is that line's opening failure.
        letter = LetterA;
        const QString deviceA = m_devicePathOf(numberA);
        letter = LetterB;
        const QString deviceB = m_devicePathOf(numberB);
        // Two different numbers can still lead to one device; this is checked before either port
        // is touched.
        if (sameDevice(deviceA, deviceB))
            throw ESamePort();
        m_portA->setDevicePath(deviceA);
        m_portB->setDevicePath(deviceB);

        letter = LetterA;
        m_portA->setOpen(true);
        letter = LetterB;
        m_portB->setOpen(true);
    } catch (const ESamePort &) {
        // ESamePort is itself an EAppError: without this earlier handler the next one would report
        // it as a failure of line B.
        throw;
    } catch (const EAppError &e) {
        throw ELineOpenError(letter, e.message());
    }
}

void TBeaconLink::close()
{
    // Closing a port that is not open does nothing, so this may be called after a half-finished
    // open().
    m_portA->setOpen(false);
    m_portB->setOpen(false);
}

void TBeaconLink::closeAfterLoss(const QString &letter)
{
    // The lost line has closed itself; the other one goes with it.
    try {
        // An exception from closing is dropped so that lineLost is still emitted.
        close();
    } catch (const std::exception &) {
    }
    Q_EMIT lineLost(letter);
}

TBeaconLink::~TBeaconLink() = default;

void TBeaconLink::setTap(TTrafficTap &tap)
{
    // References taken earlier from lineA() or lineB() must be fetched again after this call: a
    // bare port bypasses the tap, and a wrapper from a previous call is destroyed here.
    m_tappedA = std::make_unique<TTappedLine>(*m_portA, 'A', tap);
    m_tappedB = std::make_unique<TTappedLine>(*m_portB, 'B', tap);
}

TBeaconLine &TBeaconLink::lineA() const
{
    // Before setTap() the bare port serves as the line. The cast gives both branches the common
    // base type.
    return m_tappedA ? static_cast<TBeaconLine &>(*m_tappedA) : *m_portA;
}

TBeaconLine &TBeaconLink::lineB() const
{
    return m_tappedB ? static_cast<TBeaconLine &>(*m_tappedB) : *m_portB;
}

void TBeaconLink::SendCommand(TApdComPort *port, const QByteArray &text)
{
    // Any pointer other than m_portA counts as B, so callers must pass portA() or portB().
    const bool a = port == m_portA;
    sendCommand(m_log, a ? lineA() : lineB(), a ? LetterA : LetterB, text);
}
