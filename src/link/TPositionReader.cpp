// SPDX-License-Identifier: MIT
#include "link/TPositionReader.h"

#include "link/TBeaconLine.h"
#include "link/replycollector.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTimer>

namespace {
// A beacon that never stops talking must not hold a reading back forever: a
// drain takes at most one full receive buffer.
constexpr int MostWaitingBytes = 4096;
} // namespace

TPositionReader::TPositionReader(TBeaconLine &lineA, TBeaconLine &lineB, TTrafficLog &log,
                                 QObject *parent)
    : QObject(parent), m_lineA(lineA), m_lineB(lineB), m_log(log)
{}

void TPositionReader::setAsideWaitingBytes(TBeaconLine &line, const char *format)
{
    // A closed line is left to the request, which fails on it with its own text.
    if (!line.Open())
        return;
    for (int taken = 0; taken < MostWaitingBytes && line.ByteReady(); ++taken)
        m_log.addLine(QString::fromLatin1(format), {int(line.ReadByte())});
}

void TPositionReader::endReading()
{
    FReading = false;
    FStopRequested = false;
    Q_EMIT readingEnded();
}

std::optional<TReadingAngles> TPositionReader::read()
{
    if (FReading)
        return std::nullopt;

    // Bytes already waiting answer an earlier request (a reply that missed its
    // deadline, the tail of a noisy one): shown, but never taken for this
    // reading's reply, or every reading after would show the one before.
    setAsideWaitingBytes(m_lineA, protocol::RxAFormat);
    setAsideWaitingBytes(m_lineB, protocol::RxBFormat);

    sendCommand(m_log, m_lineA, QStringLiteral("A"), QByteArray(protocol::PositionRequest));
    sendCommand(m_log, m_lineB, QStringLiteral("B"), QByteArray(protocol::PositionRequest));

    FReading = true;
    FStopRequested = false;
    auto cleanUp = qScopeGuard([this] { endReading(); });
    Q_EMIT readingStarted();

    // A monotonic clock: a change of the wall clock neither shortens nor
    // lengthens the wait.
    const QDeadlineTimer deadline(m_deadlineMs, Qt::PreciseTimer);
    // Wakes the blocked event loop when the deadline falls due.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    wakeUp.start(m_deadlineMs);

    const QString formatA = QString::fromLatin1(protocol::RxAFormat);
    const QString formatB = QString::fromLatin1(protocol::RxBFormat);
    TBeaconReply replyA;
    TBeaconReply replyB;
    for (;;) {
        if (deadline.hasExpired() || (replyA.endSeen() && replyB.endSeen()))
            break;
        bool tookByte = false;
        if (m_lineA.ByteReady()) {
            const quint8 byte = m_lineA.ReadByte();
            m_log.addLine(formatA, {int(byte)});
            replyA.take(byte);
            tookByte = true;
        }
        if (m_lineB.ByteReady()) {
            const quint8 byte = m_lineB.ReadByte();
            m_log.addLine(formatB, {int(byte)});
            replyB.take(byte);
            tookByte = true;
        }
        // With nothing to read, the pass waits in the event loop for the next
        // byte, message or the deadline instead of spinning.
        QCoreApplication::processEvents(tookByte ? QEventLoop::AllEvents
                                                 : QEventLoop::WaitForMoreEvents);
        if (FStopRequested)
            return std::nullopt;
    }

    if (!(replyA.endSeen() && replyB.endSeen()))
        m_log.addLine(QString::fromLatin1(protocol::TimeoutLine));
    cleanUp.dismiss();
    endReading();
    return TReadingAngles{replyA.receivedAngle(), replyB.receivedAngle()};
}
