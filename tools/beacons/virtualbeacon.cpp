// SPDX-License-Identifier: MIT
#include "virtualbeacon.h"
#include "anglenoise.h"
#include "faultschedule.h"

#include "base/protocol.h"

#include <QMutexLocker>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace beacons {

namespace {
// Plays beacons at the master ends of pseudo-terminals. Bytes read from the line change the sweep
// state or, for a request, queue a reply whose fault and random draws are settled at once; its
// angle is worked out only when the reply falls due, and an outbox carries what the line will not
// take yet. The pty, notifiers, timers, queue and outbox are worked on the beacon's own thread,
// which other threads reach through runOnWorker, while settings and records are shared under
// m_mutex. attach() must come before requests are served, and detach() while the thread's event
// loop still runs.
constexpr char InitByte = 'U';
constexpr int InitRunLength = 5;
constexpr int ExtraAngleOffset = 3;
constexpr qsizetype ReadChunk = 4096;

// The other side's start command matches no branch of handleByte, so a beacon ignores it.
char startCommandOf(Side side)
{
    return side == Side::A ? protocol::StartSweepA[0] : protocol::StartSweepB[0];
}
} // namespace

// Makes no timers or notifiers: they belong to the thread that creates them, so they wait for
// attach(), after the move to the worker. The path is copied so that devicePath() can read it
// under the mutex without touching m_pty.
VirtualBeacon::VirtualBeacon(Side side) : m_side(side)
{
    m_slavePath = m_pty.slavePath();
    m_loopStart = std::chrono::steady_clock::now();
}

VirtualBeacon::~VirtualBeacon() = default;

// Called on the beacon's own thread, the work runs directly, since a blocking queued call to one's
// own thread would deadlock. From elsewhere the caller waits for the worker's event loop, which
// must be running, and must not hold m_mutex, which the work may take.
void VirtualBeacon::runOnWorker(const std::function<void()> &work)
{
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void VirtualBeacon::attach()
{
    runOnWorker([this] {
        m_replyTimer = new QTimer(this);
        m_replyTimer->setSingleShot(true);
        // Qt's default coarse timer may be off by some 5 percent, over 100 ms on a late reply.
        m_replyTimer->setTimerType(Qt::PreciseTimer);
        connect(m_replyTimer, &QTimer::timeout, this, [this] { sendDueReplies(); });
        m_replugTimer = new QTimer(this);
        m_replugTimer->setSingleShot(true);
        connect(m_replugTimer, &QTimer::timeout, this, [this] { reopenLineHere(); });
        watchLine();
    });
}

// A notifier serves one descriptor, so this runs again for each new pty, after closeLineHere() has
// deleted the old pair.
void VirtualBeacon::watchLine()
{
    m_readNotifier = new QSocketNotifier(m_pty.masterFd(), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    m_writeNotifier = new QSocketNotifier(m_pty.masterFd(), QSocketNotifier::Write, this);
    // A line is writable nearly all the time and would wake the thread endlessly; onWritable()
    // enables this only while bytes are left over.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { onWritable(); });
}

// Runs on the worker because timers and notifiers must be deleted on their own thread, and because
// moveToThread() can only push an object away from the thread it lives on. Replies still waiting
// are dropped.
void VirtualBeacon::detach(QThread *moveTo)
{
    runOnWorker([this, moveTo] {
        delete m_readNotifier;
        delete m_writeNotifier;
        delete m_replyTimer;
        delete m_replugTimer;
        m_readNotifier = nullptr;
        m_writeNotifier = nullptr;
        m_replyTimer = nullptr;
        m_replugTimer = nullptr;
        m_pending.clear();
        moveToThread(moveTo);
    });
}

QString VirtualBeacon::devicePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_slavePath;
}

QByteArray VirtualBeacon::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

void VirtualBeacon::clearReceived()
{
    QMutexLocker lock(&m_mutex);
    m_received.clear();
}

QByteArray VirtualBeacon::sent() const
{
    QMutexLocker lock(&m_mutex);
    return m_sent;
}

bool VirtualBeacon::initialised() const
{
    QMutexLocker lock(&m_mutex);
    return m_initialised;
}

bool VirtualBeacon::sweeping() const
{
    QMutexLocker lock(&m_mutex);
    return m_sweeping;
}

// The schedule has to go, since planReply() prefers it to m_fault whenever there is one. Replies
// already queued keep the fault they were given.
void VirtualBeacon::setFault(Fault fault)
{
    QMutexLocker lock(&m_mutex);
    m_fault = fault;
    m_schedule.reset();
}

void VirtualBeacon::setRandomFaults(quint64 seed, quint64 stream)
{
    QMutexLocker lock(&m_mutex);
    m_fault = Fault::None;
    m_schedule = std::make_unique<FaultSchedule>(seed, stream);
}

// A new generator replaces the old one, so calling this again, even with the same values, starts
// the draws afresh.
void VirtualBeacon::setNoise(int steps, quint64 seed, quint64 stream)
{
    QMutexLocker lock(&m_mutex);
    m_noise = steps > 0 ? std::make_unique<AngleNoise>(steps, seed, stream) : nullptr;
}

void VirtualBeacon::setAngleNoise(double sdDegrees, quint64 seed, quint64 stream)
{
    QMutexLocker lock(&m_mutex);
    m_bearingNoise =
        sdDegrees > 0 ? std::make_unique<GaussianAngleNoise>(sdDegrees, seed, stream) : nullptr;
}

void VirtualBeacon::setOutliers(double fraction, quint64 seed, quint64 stream)
{
    QMutexLocker lock(&m_mutex);
    m_outliers = fraction > 0 ? std::make_unique<OutlierDraws>(fraction, seed, stream) : nullptr;
}

void VirtualBeacon::setLag(double ms)
{
    QMutexLocker lock(&m_mutex);
    m_lagMs = std::clamp(ms, 0.0, MaxLagMs);
}

void VirtualBeacon::setReplugDelay(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_replugDelayMs = std::max(ms, 0);
}

int VirtualBeacon::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

std::vector<AppliedFault> VirtualBeacon::appliedFaults() const
{
    QMutexLocker lock(&m_mutex);
    return m_applied;
}

Fault VirtualBeacon::fault() const
{
    QMutexLocker lock(&m_mutex);
    return m_fault;
}

void VirtualBeacon::setBurstCount(int count)
{
    QMutexLocker lock(&m_mutex);
    m_burstCount = std::max(count, 0);
}

void VirtualBeacon::setReplyDelay(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_replyDelayMs = std::max(ms, 0);
}

// Clears the path and the millimetre target as well, because tableTargetAt() looks at those first
// and would go on using them.
void VirtualBeacon::setTarget(FieldPoint point)
{
    QMutexLocker lock(&m_mutex);
    m_fixedTarget = point;
    m_fixedTargetMm.reset();
    m_loop = false;
    m_path.reset();
}

void VirtualBeacon::setLoopPath()
{
    QMutexLocker lock(&m_mutex);
    m_fixedTargetMm.reset();
    m_loop = true;
    m_loopStart = std::chrono::steady_clock::now();
    m_path.reset();
}

void VirtualBeacon::setTable(const TableLayout &layout)
{
    QMutexLocker lock(&m_mutex);
    m_table = layout;
}

void VirtualBeacon::setTargetMm(QPointF pointMm)
{
    QMutexLocker lock(&m_mutex);
    m_fixedTargetMm = pointMm;
    m_loop = false;
    m_path.reset();
}

void VirtualBeacon::setPath(const MovingPath &path, MonotonicTime start)
{
    QMutexLocker lock(&m_mutex);
    m_path = path;
    m_pathStart = start;
    m_fixedTargetMm.reset();
    m_loop = false;
}

// A path or a target in millimetres is turned back into field units through the table. A target
// given in field units is returned directly, without the trip to the table and back.
FieldPoint VirtualBeacon::target() const
{
    QMutexLocker lock(&m_mutex);
    const MonotonicTime now = std::chrono::steady_clock::now();
    if (m_fixedTargetMm || m_path)
        return m_table.value_or(nominalTable()).inField(tableTargetAt(now));
    return fieldTargetAt(now);
}

QPointF VirtualBeacon::targetOnTable(MonotonicTime at) const
{
    QMutexLocker lock(&m_mutex);
    return tableTargetAt(at);
}

FieldPoint VirtualBeacon::fieldTargetAt(MonotonicTime at) const
{
    if (!m_loop)
        return m_fixedTarget;
    return loopPosition(
        std::chrono::duration_cast<std::chrono::milliseconds>(at - m_loopStart).count());
}

// A path wins over a point in millimetres, and that over the field's target or loop. With a lag,
// `at` can precede the path's start: 20 ms after it with a lag of 50 ms gives -0.03 s, which
// pathPoint() holds at the first point.
QPointF VirtualBeacon::tableTargetAt(MonotonicTime at) const
{
    if (m_path)
        return pathPoint(*m_path, std::chrono::duration<double>(at - m_pathStart).count());
    if (m_fixedTargetMm)
        return *m_fixedTargetMm;
    return m_table.value_or(nominalTable()).onTable(fieldTargetAt(at));
}

quint8 VirtualBeacon::angleAt(MonotonicTime at, double noiseSteps) const
{
    // Without a table nor a target or path in millimetres the bytes stay
    // those of the field, to the bit.
    if (!m_table && !m_fixedTargetMm && !m_path)
        return angleByteFor(m_side, fieldTargetAt(at), noiseSteps);
    const TableLayout table = m_table.value_or(nominalTable());
    return angleByteFor(m_side, table.pose(m_side), tableTargetAt(at), noiseSteps);
}

void VirtualBeacon::sendRaw(const QByteArray &bytes)
{
    runOnWorker([this, bytes] { writeToLine(bytes); });
}

// Bytes not taken stay in the pty and are read once receiving resumes. On a closed line this does
// nothing, and a reopened line starts out receiving.
void VirtualBeacon::setReceiving(bool on)
{
    runOnWorker([this, on] {
        if (m_readNotifier && m_pty.isOpen())
            m_readNotifier->setEnabled(on);
    });
}

void VirtualBeacon::closeLine()
{
    runOnWorker([this] { closeLineHere(); });
}

bool VirtualBeacon::lineOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_lineOpen;
}

void VirtualBeacon::reopenLine()
{
    runOnWorker([this] { reopenLineHere(); });
}

void VirtualBeacon::reopenLineHere()
{
    if (m_pty.isOpen())
        return;
    try {
        m_pty.reopen();
    } catch (const std::exception &) {
        // No pty to be had now; a random fault's replug tries again later.
        QMutexLocker lock(&m_mutex);
        // Each refusal sets the timer again, so the attempts go on until a pty is had or the
        // random faults end.
        if (m_schedule && m_replugTimer)
            m_replugTimer->start(m_replugDelayMs);
        return;
    }
    const QString device = m_pty.slavePath();
    {
        QMutexLocker lock(&m_mutex);
        m_slavePath = device;
        m_lineOpen = true;
    }
    // A run of "U" begun on the old line must not be completed by bytes from the new one.
    m_uRun = 0;
    watchLine();
    // Emitted with the mutex released, so a directly connected slot may call devicePath() or
    // lineOpen(), which lock it.
    Q_EMIT lineReopened(device);
}

// Leaves nothing of the old line behind: neither waiting replies nor unsent bytes reach a later
// pty. Does nothing on a line already closed, so lineClosed comes once for each closing.
void VirtualBeacon::closeLineHere()
{
    if (!m_pty.isOpen())
        return;
    // A replug may still be waiting if reopenLine() brought the line back by hand; it would undo
    // this closing. planReply() starts its own replug only after this call.
    if (m_replugTimer)
        m_replugTimer->stop();
    // The notifiers must go before their descriptor does.
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    m_pending.clear();
    m_outbox.clear();
    {
        // Marked before the close, so that whoever saw the line go sees this too.
        QMutexLocker lock(&m_mutex);
        m_lineOpen = false;
    }
    m_pty.close();
    Q_EMIT lineClosed();
}

void VirtualBeacon::onReadable()
{
    QByteArray chunk(ReadChunk, Qt::Uninitialized);
    const ssize_t count = ::read(m_pty.masterFd(), chunk.data(), size_t(chunk.size()));
    // Only a passing condition: the notifier stays enabled and fires again when there is something
    // to read.
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (count <= 0) {
        // Nothing more will come from this end.
        m_readNotifier->setEnabled(false);
        return;
    }
    chunk.truncate(count);
    {
        QMutexLocker lock(&m_mutex);
        // Recorded before the bytes are acted on, so a reply is never seen before its request
        // shows in received().
        m_received.append(chunk);
    }
    for (const char byte : std::as_const(chunk))
        handleByte(byte);
    Q_EMIT bytesReceived(chunk);
}

void VirtualBeacon::handleByte(char byte)
{
    // The count lives across reads: three "U" in one chunk and two in the next still make five. A
    // different byte in between starts it over.
    m_uRun = byte == InitByte ? m_uRun + 1 : 0;
    QMutexLocker lock(&m_mutex);
    // A sixth "U" in the run comes here again and changes nothing more.
    if (m_uRun >= InitRunLength) {
        m_initialised = true;
        m_sweeping = false;
    } else if (byte == startCommandOf(m_side)) {
        m_sweeping = true;
    } else if (byte == protocol::StopSweep[0]) {
        m_sweeping = false;
    } else if (byte == protocol::PositionRequest[0]) {
        // planReply() locks the same mutex, which is not recursive.
        lock.unlock();
        planReply();
    }
}

// Settles under one lock everything about the answer except the angle, which composeReply() works
// out on sending. A later change of fault, noise or sweeping therefore leaves requests already
// taken as they were.
void VirtualBeacon::planReply()
{
    PendingReply request;
    int number = 0;
    // -1 stands for no random faults; setReplugDelay() holds real delays to 0 or more, so 0 still
    // means a replug.
    int replugDelayMs = -1;
    {
        QMutexLocker lock(&m_mutex);
        number = ++m_requests;
        request.fault = m_schedule ? m_schedule->next() : m_fault;
        request.sweeping = m_sweeping;
        // Drawn in the order requests come, so a seed replays the same run.
        request.angleNoise = m_noise ? m_noise->next() : 0;
        request.bearingNoiseSteps = m_bearingNoise ? m_bearingNoise->nextSteps() : 0.0;
        request.outlier = m_outliers ? m_outliers->next() : std::nullopt;
        // A late reply waits LateReplyMs instead of the reply delay, not on top of it.
        request.due = QDeadlineTimer(request.fault == Fault::Late ? LateReplyMs : m_replyDelayMs,
                                     Qt::PreciseTimer);
        if (request.fault != Fault::None)
            m_applied.push_back({number, request.fault});
        if (m_schedule)
            replugDelayMs = m_replugDelayMs;
    }
    if (request.fault != Fault::None)
        Q_EMIT faultApplied(number, request.fault);
    // Returns only after the draws above, so an unanswered request uses up its share of each noise
    // sequence and the later requests keep theirs.
    if (request.fault == Fault::NoAnswer)
        return;
    if (request.fault == Fault::CloseLine) {
        closeLineHere();
        // Random faults go on after this one: the adapter comes back.
        if (replugDelayMs >= 0)
            m_replugTimer->start(replugDelayMs);
        return;
    }
    // Replies leave in the order of their requests. Behind a late reply due at 2500 ms, one due at
    // 120 ms waits until the late one has gone.
    m_pending.push_back(request);
    // A running timer is already set for the front of the queue, which adding at the back does not
    // change.
    if (!m_replyTimer->isActive())
        m_replyTimer->start(int(m_pending.front().due.remainingTime()));
}

// Sends each reply at the front that has fallen due, then sets the timer for the next. Should the
// timer fire a little early, the loop sends nothing and the timer is set again for the rest.
void VirtualBeacon::sendDueReplies()
{
    while (!m_pending.empty() && m_pending.front().due.hasExpired()) {
        const QByteArray reply = composeReply(m_pending.front());
        // Taken off the queue before the signal, since a slot that closes the line clears
        // m_pending.
        m_pending.pop_front();
        writeToLine(reply);
        Q_EMIT replied(reply);
        if (!m_pty.isOpen())
            return;
    }
    if (!m_pending.empty())
        m_replyTimer->start(int(m_pending.front().due.remainingTime()));
}

// Reads the target's place now, less the lag, so the reply delay does not make the angle older.
// The mutex is released before the faults are dealt with, because the burst case locks it again.
QByteArray VirtualBeacon::composeReply(const PendingReply &request) const
{
    const char end = char(protocol::EndMarker);
    const MonotonicTime sentAt = std::chrono::steady_clock::now();
    quint8 rounded = 0;
    {
        QMutexLocker lock(&m_mutex);
        // The lag is a fractional count of milliseconds and needs an explicit cast to the clock's
        // whole ticks; 0.5 ms stays 500 microseconds.
        const auto lag = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::milli>(m_lagMs));
        rounded = angleAt(sentAt - lag, request.bearingNoiseSteps);
    }
    // The whole steps scatter what the beacon read, pose and offset
    // included; an outlier is no reading of the target at all.
    const quint8 angle =
        request.outlier ? *request.outlier : shiftedAngle(rounded, request.angleNoise);
    // Empty when not sweeping, so the plain reply shrinks to the end marker alone, and one lacking
    // its end marker to no bytes at all.
    const QByteArray seen = request.sweeping ? QByteArray(1, char(angle)) : QByteArray();
    switch (request.fault) {
    case Fault::NoEndMarker:
        return seen;
    case Fault::ExtraAngles:
        // Without an angle there is nothing to put another beside, so the request gets the plain
        // end marker, though it still counts as having shown the fault.
        if (!request.sweeping)
            break;
        // Held at 0 for small angles: an angle of 2 is preceded by 0, not by -1, which as a byte
        // would read as the end marker.
        return QByteArray(1, char(std::max(int(angle) - ExtraAngleOffset, 0))) + seen + end;
    case Fault::AfterEnd:
        if (!request.sweeping)
            break;
        // An angle of 100 is followed by 101. The largest, 254, is followed by 253, as 255 would
        // be a second end marker.
        return seen + end + char(angle < beacons::LargestAngle ? angle + 1 : angle - 1);
    case Fault::Burst: {
        QMutexLocker lock(&m_mutex);
        return burstBytes(m_burstCount) + seen + end;
    }
    case Fault::None:
    case Fault::NoAnswer:
    case Fault::Late:
    case Fault::CloseLine:
        break;
    }
    return seen + end;
}

// Bytes for a closed line are dropped and do not show in sent(). Otherwise they are recorded
// before the write, so whoever has read them off the line finds them there. They join the end of
// the outbox, behind bytes still waiting.
void VirtualBeacon::writeToLine(const QByteArray &bytes)
{
    if (!m_pty.isOpen())
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_sent.append(bytes);
    }
    m_outbox.append(bytes);
    onWritable();
}

// Writes until the outbox is empty or the line takes no more. If 4 of 10 bytes are taken, the
// other 6 are tried at once and, on EAGAIN, kept for the write notifier.
void VirtualBeacon::onWritable()
{
    while (!m_outbox.isEmpty()) {
        const ssize_t count =
            ::write(m_pty.masterFd(), m_outbox.constData(), size_t(m_outbox.size()));
        if (count < 0 && errno == EINTR)
            continue;
        // Other errors would come back on each retry, so the waiting bytes are given up.
        if (count < 0 && errno != EAGAIN) {
            m_outbox.clear();
            break;
        }
        if (count <= 0)
            break;
        m_outbox.remove(0, count);
    }
    // There is no notifier before attach() or after detach(), when sendRaw() can still come here.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_outbox.isEmpty());
}

// The thread must run before attach(), whose blocking call waits for its event loop. Both ptys are
// opened before that, so a failure to get one throws with no thread started.
VirtualBeaconPair::VirtualBeaconPair()
    : m_a(std::make_unique<VirtualBeacon>(Side::A)), m_b(std::make_unique<VirtualBeacon>(Side::B))
{
    m_thread.setObjectName(QStringLiteral("virtual beacons"));
    m_a->moveToThread(&m_thread);
    m_b->moveToThread(&m_thread);
    m_thread.start();
    m_a->attach();
    m_b->attach();
}

// Both beacons are detached while the event loop still runs; after quit() the blocking calls would
// wait for ever. They end up on the calling thread, where the members' destruction deletes them,
// before m_thread itself.
VirtualBeaconPair::~VirtualBeaconPair()
{
    m_a->detach(QThread::currentThread());
    m_b->detach(QThread::currentThread());
    m_thread.quit();
    m_thread.wait();
}

void VirtualBeaconPair::setTarget(FieldPoint point)
{
    m_a->setTarget(point);
    m_b->setTarget(point);
}

void VirtualBeaconPair::setLoopPath()
{
    m_a->setLoopPath();
    m_b->setLoopPath();
}

void VirtualBeaconPair::setTable(const TableLayout &layout)
{
    m_a->setTable(layout);
    m_b->setTable(layout);
}

void VirtualBeaconPair::setTargetMm(QPointF pointMm)
{
    m_a->setTargetMm(pointMm);
    m_b->setTargetMm(pointMm);
}

// A is set before B, but the start comes from the caller, so from then on both work out the same
// place for the same instant.
void VirtualBeaconPair::setPath(const MovingPath &path, MonotonicTime start)
{
    m_a->setPath(path, start);
    m_b->setPath(path, start);
}

void VirtualBeaconPair::setReplyDelay(int ms)
{
    m_a->setReplyDelay(ms);
    m_b->setReplyDelay(ms);
}

void VirtualBeaconPair::setFault(Fault fault)
{
    m_a->setFault(fault);
    m_b->setFault(fault);
}

void VirtualBeaconPair::setRandomFaults(quint64 seed)
{
    m_a->setRandomFaults(seed, 0);
    m_b->setRandomFaults(seed, 1);
}

void VirtualBeaconPair::setNoise(int steps, quint64 seed)
{
    m_a->setNoise(steps, seed, 2);
    m_b->setNoise(steps, seed, 3);
}

void VirtualBeaconPair::setAngleNoise(double sdDegrees, quint64 seed)
{
    m_a->setAngleNoise(sdDegrees, seed, 4);
    m_b->setAngleNoise(sdDegrees, seed, 5);
}

void VirtualBeaconPair::setOutliers(double fraction, quint64 seed)
{
    m_a->setOutliers(fraction, seed, 6);
    m_b->setOutliers(fraction, seed, 7);
}

void VirtualBeaconPair::setReplugDelay(int ms)
{
    m_a->setReplugDelay(ms);
    m_b->setReplugDelay(ms);
}

namespace {
struct NamedFault
{
    Fault fault;
    const char *name;
};
// Read in both directions, so a name from faultName() is understood by faultFromName(). A new
// Fault needs a row here, or it has an empty name and cannot be asked for.
constexpr NamedFault FaultNames[] = {
    {Fault::None, "none"},          {Fault::NoAnswer, "no-answer"},
    {Fault::NoEndMarker, "no-end"}, {Fault::ExtraAngles, "extra-angles"},
    {Fault::AfterEnd, "after-end"}, {Fault::Burst, "burst"},
    {Fault::Late, "late"},          {Fault::CloseLine, "close"},
};
} // namespace

QString faultName(Fault fault)
{
    for (const NamedFault &named : FaultNames)
        if (named.fault == fault)
            return QString::fromLatin1(named.name);
    return {};
}

// Matches exactly, case included: "late" is found, "Late" is not. Schedules are no single fault,
// so "random" is unset here too.
std::optional<Fault> faultFromName(const QString &name)
{
    for (const NamedFault &named : FaultNames)
        if (name == QLatin1String(named.name))
            return named.fault;
    return std::nullopt;
}

} // namespace beacons
