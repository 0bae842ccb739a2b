// SPDX-License-Identifier: MIT
// One position reading: "?" to both beacons, their reply bytes collected for
// at most two seconds while the window keeps handling its messages, then the
// display step.
#include "app/mainform.h"
#include "link/TApdComPort.h"
#include "link/protocol.h"
#include "link/replycollector.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTimer>

namespace {

// Puts the cursor back and clears the reading's flags on every way out.
class ReadingCleanUp
{
public:
    ReadingCleanUp(bool &reading, bool &stopRequested)
        : m_reading(reading), m_stopRequested(stopRequested)
    {}
    ~ReadingCleanUp() { run(); }
    void run()
    {
        if (m_done)
            return;
        m_done = true;
        QApplication::restoreOverrideCursor();
        m_reading = false;
        m_stopRequested = false;
    }

private:
    bool &m_reading;
    bool &m_stopRequested;
    bool m_done = false;
};

// A beacon that never stops talking must not hold a reading back forever: a
// drain takes at most one full receive buffer.
constexpr int MostWaitingBytes = 4096;

} // namespace

void TMainForm::logWaitingBytes(TApdComPort *port, const QString &format)
{
    // A closed line is left to the request, which fails on it with its own text.
    if (!port->Open())
        return;
    for (int taken = 0; taken < MostWaitingBytes && port->ByteReady(); ++taken)
        consoleLine(format, {int(port->ReadByte())});
}

void TMainForm::ReadPosition()
{
    if (FReading)
        return;

    TBeaconReply replyA;
    TBeaconReply replyB;
    const QString formatA = QString::fromLatin1(protocol::RxAFormat);
    const QString formatB = QString::fromLatin1(protocol::RxBFormat);

    // Bytes already waiting answer an earlier request (a reply that missed its
    // deadline, the tail of a noisy one): shown, but never taken for this
    // reading's reply, or every reading after would show the one before.
    logWaitingBytes(ApdComPortA, formatA);
    logWaitingBytes(ApdComPortB, formatB);

    SendCommand(ApdComPortA, QByteArray(protocol::PositionRequest));
    SendCommand(ApdComPortB, QByteArray(protocol::PositionRequest));

    QApplication::setOverrideCursor(Qt::WaitCursor);
    FReading = true;
    FStopRequested = false;
    ReadingCleanUp cleanUp(FReading, FStopRequested);
    // Boxes held back during the wait come up once the reading is over.
    const auto heldMessages = qScopeGuard([this] {
        if (!m_heldMessages.isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { showHeldMessages(); }, Qt::QueuedConnection);
    });

    // A monotonic clock: a change of the wall clock neither shortens nor
    // lengthens the wait.
    const QDeadlineTimer deadline(m_readingDeadlineMs, Qt::PreciseTimer);
    // Wakes the blocked event loop when the deadline falls due.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    wakeUp.start(m_readingDeadlineMs);

    for (;;) {
        if (deadline.hasExpired() || (replyA.endSeen() && replyB.endSeen()))
            break;
        bool tookByte = false;
        if (ApdComPortA->ByteReady()) {
            const quint8 byte = ApdComPortA->ReadByte();
            consoleLine(formatA, {int(byte)});
            replyA.take(byte);
            tookByte = true;
        }
        if (ApdComPortB->ByteReady()) {
            const quint8 byte = ApdComPortB->ReadByte();
            consoleLine(formatB, {int(byte)});
            replyB.take(byte);
            tookByte = true;
        }
        // With nothing to read, the pass waits in the event loop for the next
        // byte, message or the deadline instead of spinning.
        QCoreApplication::processEvents(tookByte ? QEventLoop::AllEvents
                                                 : QEventLoop::WaitForMoreEvents);
        if (FStopRequested)
            return;
    }

    if (!(replyA.endSeen() && replyB.endSeen()))
        consoleLine(QString::fromLatin1(protocol::TimeoutLine));
    cleanUp.run();
    ShowPosition(replyA.receivedAngle(), replyB.receivedAngle());
}
