// SPDX-License-Identifier: MIT
#include "link/TApdComPort.h"

#include "base/errors.h"
#include "base/guard.h"
#include "link/deviceuse.h"
#include "link/lineinput.h"

#include <QScopeGuard>

#include <cstdint>
#include <type_traits>

namespace {
constexpr qint32 LineBaudRate = 9600;
constexpr qint64 InSize = 4096;
constexpr qint64 OutSize = 4096;

const QString BadIdText = QStringLiteral("ie_BadId - Specified comport doesn't exist");
const QString AlreadyOpenText = QStringLiteral("ie_Open - device already open");
const QString NotOpenText = QStringLiteral("ie_NOpen - device not open");
const QString OutputTooSmallText = QStringLiteral("Output buffer too small for block");
// Followed by the system's reason.
const QString WriteFailedText = QStringLiteral("Echec de l'écriture sur le port : %1");

// QSerialPort's handle is a descriptor on POSIX systems and a HANDLE on Windows.
template <typename Handle>
std::intptr_t nativeHandleOf(Handle handle)
{
    if constexpr (std::is_pointer_v<Handle>)
        return reinterpret_cast<std::intptr_t>(handle);
    else
        return static_cast<std::intptr_t>(handle);
}
} // namespace

TApdComPort::TApdComPort(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    m_port->setReadBufferSize(InSize);
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        guard::run([this, error] { onPortError(error); });
    });
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        guard::run([this] {
            if (!m_closing && !m_lost)
                Q_EMIT BytesArrived();
        });
    });
}

TApdComPort::~TApdComPort()
{
    // The owner is going away: close without telling anyone.
    const QSignalBlocker blocker(this);
    if (m_port->isOpen())
        m_port->close();
}

QString TApdComPort::DevicePath() const
{
    return m_devicePath;
}

void TApdComPort::setDevicePath(const QString &path)
{
    m_devicePath = path;
}

bool TApdComPort::Open() const
{
    return m_port->isOpen();
}

void TApdComPort::setOpen(bool open)
{
    if (!open) {
        closeLine();
        return;
    }
    if (m_port->isOpen())
        return;

    m_port->setPortName(m_devicePath);
    m_port->setBaudRate(LineBaudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QString text = openFailureText();
        m_port->clearError();
        throw ESerialError(text);
    }
    ++m_opening;
    m_lost = false;
    // A pseudo-terminal has no modem lines; raising them fails there and
    // that is no fault of the line.
    m_port->setDataTerminalReady(true);
    m_port->setRequestToSend(true);
    // Start from an empty line, as a freshly opened adapter does.
    m_port->clear(QSerialPort::AllDirections);
    m_port->clearError();
    Q_EMIT PortOpen();
}

void TApdComPort::closeLine()
{
    if (!m_port->isOpen() || m_closing)
        return;
    m_closing = true;
    const auto done = qScopeGuard([this] { m_closing = false; });
    m_port->clear(QSerialPort::Input);
    m_port->close();
    m_port->clearError();
    Q_EMIT PortClose();
}

QString TApdComPort::openFailureText() const
{
    switch (m_port->error()) {
    case QSerialPort::DeviceNotFoundError:
        return BadIdText;
    case QSerialPort::PermissionError:
        // QSerialPort reports a device in use like any other refusal, with
        // texts that may be translated: ask the system instead.
        if (deviceInUse(m_devicePath.toStdString()))
            return AlreadyOpenText;
        return m_port->errorString();
    default:
        return m_port->errorString();
    }
}

void TApdComPort::requireOpen() const
{
    if (!m_port->isOpen())
        throw ESerialError(NotOpenText);
}

bool TApdComPort::ByteReady()
{
    if (m_closing)
        return false;
    requireOpen();
    if (m_port->bytesAvailable() > 0)
        return true;
    // Take what the system already holds without waiting for the event loop;
    // ask first, so that QSerialPort waits only for bytes that are there.
    if (inputWaiting(nativeHandleOf(m_port->handle())))
        m_port->waitForReadyRead(inputArrivalMs());
    return m_port->isOpen() && m_port->bytesAvailable() > 0;
}

quint8 TApdComPort::ReadByte()
{
    if (m_closing)
        return 0;
    requireOpen();
    char byte = 0;
    m_port->getChar(&byte);
    return static_cast<quint8>(byte);
}

void TApdComPort::SendText(const QByteArray &text)
{
    if (m_closing)
        return;
    requireOpen();
    // The device failed and the line closes at the next pass of the event
    // loop: nothing handed over now would ever leave.
    if (m_lost)
        throw ESerialError(WriteFailedText.arg(m_lostReason));
    if (text.size() > OutSize - m_port->bytesToWrite())
        throw ESerialError(OutputTooSmallText);
    if (m_port->write(text) != text.size()) {
        const QString reason = m_port->errorString();
        m_port->clearError();
        throw ESerialError(WriteFailedText.arg(reason));
    }
    Q_EMIT TextSent();
}

qint64 TApdComPort::OutBuffUsed() const
{
    return m_port->isOpen() ? m_port->bytesToWrite() : 0;
}

void TApdComPort::onPortError(QSerialPort::SerialPortError error)
{
    // QSerialPort reports a failed read or write of its own as one of these
    // (ResourceError when the system says the device is gone); either way the
    // device takes or gives no more bytes.
    if (error != QSerialPort::ReadError && error != QSerialPort::WriteError &&
        error != QSerialPort::ResourceError)
        return;
    if (!m_port->isOpen() || m_closing || m_lost)
        return;
    m_lostReason = m_port->errorString();
    // The signal comes from inside QSerialPort's own reading or writing, which
    // goes on using its buffers after the signal: close from the event loop
    // instead.
    m_lost = true;
    const quint64 opening = m_opening;
    QMetaObject::invokeMethod(
        this, [this, opening] { guard::run([&] { closeLostLine(opening); }); },
        Qt::QueuedConnection);
}

void TApdComPort::closeLostLine(quint64 opening)
{
    if (opening != m_opening || !m_port->isOpen())
        return;
    closeLine();
    Q_EMIT LineLost();
}
