// SPDX-License-Identifier: MIT
#include "link/TPositionReader.h"

#include "link/TBeaconLine.h"
#include "link/replycollector.h"
#include "link/trafficclock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace {
// A beacon that never stops talking must not hold a reading back forever: a
// drain takes at most one full receive buffer.
constexpr int MostWaitingBytes = 4096;

std::optional<double> replyMs(qint64 sent, std::optional<qint64> end)
{
    if (!end)
        return std::nullopt;
    return double(*end - sent) / 10.0;
}

// The replies a wait saw settle: each end marker, or one reply that came
// without any.
int settledReplies(int bytes, int endMarkers)
{
    if (endMarkers > 0)
        return endMarkers;
    return bytes > 0 ? 1 : 0;
}
} // namespace

TPositionReader::TPositionReader(TBeaconLine &lineA, TBeaconLine &lineB, TTrafficLog &log,
                                 QObject *parent)
    : QObject(parent), m_lineA(lineA), m_lineB(lineB), m_log(log)
{
    m_ownClock.start();
}

qint64 TPositionReader::byteTenths()
{
    return m_clock ? m_clock->lastByteTenths() : nowTenths();
}

qint64 TPositionReader::nowTenths()
{
    return m_clock ? m_clock->nowTenths() : m_ownClock.nsecsElapsed() / NanosecondsPerTenth;
}

void TPositionReader::setAsideWaitingBytes(TBeaconLine &line, const char *format,
                                           TOwedReplies &owed)
{
    // A closed line is left to the request, which fails on it with its own text.
    if (!line.Open())
        return;
    int endMarkers = 0;
    for (int taken = 0; taken < MostWaitingBytes && line.ByteReady(); ++taken) {
        const quint8 byte = line.ReadByte();
        if (byte == protocol::EndMarker)
            ++endMarkers;
        m_log.addLine(QString::fromLatin1(format), {int(byte)});
    }
    // A late reply that came between readings is one doubt less.
    owed.settled(endMarkers);
}

void TPositionReader::endReading()
{
    FReading = false;
    FStopRequested = false;
    FDeadlineReached = false;
    FFailureReached = false;
    Q_EMIT readingEnded();
}

std::optional<TReading> TPositionReader::read()
{
    if (FReading)
        return std::nullopt;

    // Bytes already waiting answer an earlier request (a reply that missed its
    // deadline, the tail of a noisy one): shown, but never taken for this
    // reading's reply, or every reading after would show the one before.
    setAsideWaitingBytes(m_lineA, protocol::RxAFormat, m_owedA);
    setAsideWaitingBytes(m_lineB, protocol::RxBFormat, m_owedB);

    TReading reading;
    reading.clock = m_readingClock;
    reading.played = m_readingClock.kind == TReadingClock::Kind::Session;
    reading.startedTenths = nowTenths();
    sendCommand(m_log, m_lineA, QStringLiteral("A"), QByteArray(protocol::PositionRequest));
    const qint64 sentA = byteTenths();
    // A beacon that still owes an earlier reply may answer this request with
    // it: its bytes are shown, but its angle stays out of this reading. The
    // request's own time decides, so a played session decides as the live
    // reading did.
    const bool doubtfulA = m_owedA.doubtfulAt(sentA);
    m_owedA.requested(sentA);
    sendCommand(m_log, m_lineB, QStringLiteral("B"), QByteArray(protocol::PositionRequest));
    const qint64 sentB = byteTenths();
    const bool doubtfulB = m_owedB.doubtfulAt(sentB);
    m_owedB.requested(sentB);

    FReading = true;
    FStopRequested = false;
    FDeadlineReached = false;
    TLineTraffic trafficA;
    TLineTraffic trafficB;
    FFailureReached = false;
    try {
        Q_EMIT readingStarted();
        reading.end = wait(reading, sentA, sentB, trafficA, trafficB);
    } catch (...) {
        reading.end = TReadingEnd::Failed;
        reading.failure = std::current_exception();
    }
    reading.endedTenths = nowTenths();
    m_owedA.settled(settledReplies(trafficA.bytes, trafficA.endMarkers));
    m_owedB.settled(settledReplies(trafficB.bytes, trafficB.endMarkers));
    // A line that failed is closed, and the next reading comes over a line
    // opened afresh: nothing asked before can be answered there.
    if (reading.end == TReadingEnd::Failed) {
        m_owedA = {};
        m_owedB = {};
    }
    if (doubtfulA) {
        reading.angleA.reset();
        reading.replyMsA.reset();
    }
    if (doubtfulB) {
        reading.angleB.reset();
        reading.replyMsB.reset();
    }
    endReading();
    return reading;
}

TReadingEnd TPositionReader::wait(TReading &reading, qint64 sentA, qint64 sentB,
                                  TLineTraffic &trafficA, TLineTraffic &trafficB)
{
    // A monotonic clock: a change of the wall clock neither shortens nor
    // lengthens the wait.
    const bool timed = m_deadlineMs != NoDeadline;
    const QDeadlineTimer deadline = timed ? QDeadlineTimer(m_deadlineMs, Qt::PreciseTimer)
                                          : QDeadlineTimer(QDeadlineTimer::Forever);
    // Wakes the blocked event loop when the deadline falls due.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    if (timed)
        wakeUp.start(m_deadlineMs);

    const QString formatA = QString::fromLatin1(protocol::RxAFormat);
    const QString formatB = QString::fromLatin1(protocol::RxBFormat);
    TBeaconReply replyA;
    TBeaconReply replyB;
    // When each end marker was read; only the first one counts.
    std::optional<qint64> endA;
    std::optional<qint64> endB;
    const auto take = [this](TBeaconLine &line, const QString &format, TBeaconReply &reply,
                             std::optional<qint64> &end, TLineTraffic &traffic) {
        const quint8 byte = line.ReadByte();
        ++traffic.bytes;
        if (byte == protocol::EndMarker)
            ++traffic.endMarkers;
        if (!end && byte == protocol::EndMarker)
            end = byteTenths();
        m_log.addLine(format, {int(byte)});
        reply.take(byte);
    };
    for (;;) {
        if (deadline.hasExpired() || FDeadlineReached || (replyA.endSeen() && replyB.endSeen()))
            break;
        bool tookByte = false;
        if (m_lineA.ByteReady()) {
            take(m_lineA, formatA, replyA, endA, trafficA);
            tookByte = true;
        }
        if (m_lineB.ByteReady()) {
            take(m_lineB, formatB, replyB, endB, trafficB);
            tookByte = true;
        }
        // With nothing to read, the pass waits in the event loop for the next
        // byte, message or the deadline instead of spinning.
        QCoreApplication::processEvents(tookByte ? QEventLoop::AllEvents
                                                 : QEventLoop::WaitForMoreEvents);
        if (FStopRequested)
            return TReadingEnd::Stopped;
        if (FFailureReached)
            return TReadingEnd::Failed;
    }

    const bool complete = replyA.endSeen() && replyB.endSeen();
    if (!complete)
        m_log.addLine(QString::fromLatin1(protocol::TimeoutLine));
    reading.angleA = replyA.receivedAngle();
    reading.angleB = replyB.receivedAngle();
    reading.replyMsA = replyMs(sentA, endA);
    reading.replyMsB = replyMs(sentB, endB);
    return complete ? TReadingEnd::Replies : TReadingEnd::Deadline;
}
