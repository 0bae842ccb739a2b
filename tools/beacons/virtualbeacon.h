// SPDX-License-Identifier: MIT
#pragma once

#include "beaconfield.h"
#include "ptypair.h"
#include "targetpath.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace beacons {

// Ways a beacon misbehaves on demand; each concerns its answers to "?".
enum class Fault {
    None,
    NoAnswer,    // requests go unanswered
    NoEndMarker, // the reply lacks its end marker
    ExtraAngles, // while sweeping: angle - 3, then the angle, then the end marker
    AfterEnd,    // while sweeping: angle, end marker, then angle + 1 (angle - 1 at 254)
    Burst,       // burstCount() arbitrary bytes (see burstBytes) before the reply
    Late,        // the reply comes LateReplyMs after the request
    CloseLine,   // a request closes the line instead of being answered
};

inline constexpr int DefaultReplyDelayMs = 20;
inline constexpr int LateReplyMs = 2500;
inline constexpr int DefaultBurstCount = 16;
// How long a line closed by a random fault stays away before it comes back.
inline constexpr int DefaultReplugDelayMs = 1000;
// An hour: far beyond any sweep, and well inside the monotonic clock's range.
inline constexpr double MaxLagMs = 3600.0 * 1000.0;

class AngleNoise;
class FaultSchedule;
class GaussianAngleNoise;
class OutlierDraws;

using MonotonicTime = std::chrono::steady_clock::time_point;

// A fault shown on a request; requests count from 1.
struct AppliedFault
{
    int request;
    Fault fault;
};
inline bool operator==(const AppliedFault &left, const AppliedFault &right)
{
    return left.request == right.request && left.fault == right.fault;
}

// One virtual beacon at the master end of its own pseudo-terminal. It lives
// on a worker thread (see VirtualBeaconPair) and keeps answering whatever the
// tool's thread does. Every public method may be called from any thread.
//
// Commands: five "U" in a row initialise it (and stop any sweeping); ">" (A)
// or "<" (B) starts sweeping, whether initialised or not; "!" stops it. "?"
// is answered after the reply delay: the angle of the target and 0xFF while
// sweeping, 0xFF alone otherwise. Other bytes are recorded and ignored.
//
// The angle is that of where the target was when the beacon's sweep met it:
// the reply's send time less the beacon's lag. To the true bearing from the
// beacon's pose come its offset and the normal scatter (setAngleNoise), then
// the rounding to a step, then the whole steps of setNoise; an outlier
// (setOutliers) replaces the lot.
class VirtualBeacon : public QObject
{
    Q_OBJECT

public:
    explicit VirtualBeacon(Side side); // opens the pty; throws std::runtime_error
    ~VirtualBeacon() override;

    Side side() const { return m_side; }
    // The device the tool opens, e.g. "/dev/pts/5"; another one after a replug.
    QString devicePath() const;

    // Every byte received since the start or the last clearReceived().
    QByteArray received() const;
    void clearReceived();
    // Every byte written to the line since the start.
    QByteArray sent() const;

    bool initialised() const;
    bool sweeping() const;

    // Every request shows `fault`; ends random faults.
    void setFault(Fault fault);
    Fault fault() const;
    // Random faults, as --fault random: each request's fault comes from
    // FaultSchedule(seed, stream), and a line closed by a fault comes back on
    // a new device after the replug delay (lineReopened). setFault() ends them.
    void setRandomFaults(quint64 seed, quint64 stream = 0);
    void setReplugDelay(int ms);
    // "?" requests taken since the start, and those that showed a fault.
    int requests() const;
    std::vector<AppliedFault> appliedFaults() const;
    void setBurstCount(int count);
    void setReplyDelay(int ms);
    // Each reply's angle moves by a whole number of steps drawn uniformly
    // from -steps..steps, from AngleNoise(steps, seed, stream), and stays an
    // angle byte (see shiftedAngle). 0 steps: exact angles.
    void setNoise(int steps, quint64 seed, quint64 stream = 0);
    // Each reply's bearing moves by a normal draw of standard deviation
    // `sdDegrees` before the rounding, from GaussianAngleNoise(sdDegrees,
    // seed, stream). 0 degrees: none.
    void setAngleNoise(double sdDegrees, quint64 seed, quint64 stream = 0);
    // Each reply's angle byte is replaced, with probability `fraction`, by a
    // random angle byte, from OutlierDraws(fraction, seed, stream). 0: none.
    void setOutliers(double fraction, quint64 seed, quint64 stream = 0);
    // The reply tells where the target was `ms` before it is sent (fractions
    // allowed; 0 by default), held to 0..MaxLagMs.
    void setLag(double ms);

    // The target stays at `point`.
    void setTarget(FieldPoint point);
    // The target follows the slow loop of loopPosition(), from its start now.
    void setLoopPath();
    // The beacon stands on the table at its side's pose in `layout` and
    // reads as that pose says. Targets and the loop in field units are laid
    // on the table by layout.onTable().
    void setTable(const TableLayout &layout);
    // The target stays at `pointMm` on the table; on the nominal table
    // unless setTable() said otherwise.
    void setTargetMm(QPointF pointMm);
    // The target follows `path` on the table (the nominal one unless
    // setTable() said otherwise), `start` being the path's time 0.
    void setPath(const MovingPath &path, MonotonicTime start);
    // Where the target is now, in field units (one on the table given in
    // field units of that table).
    FieldPoint target() const;
    // Where the target is at `at` on the table, in millimetres; a target in
    // field units laid on the table as the replies lay it.
    QPointF targetOnTable(MonotonicTime at) const;

    // Writes `bytes` to the line at once, whatever the state.
    void sendRaw(const QByteArray &bytes);
    // Stops or resumes taking bytes from the line; untaken bytes back up
    // towards the tool's transmit buffer.
    void setReceiving(bool on);
    // Closes the master end, as an unplugged adapter; returns once closed.
    void closeLine();
    bool lineOpen() const;
    // A closed line comes back on a new pty, as an adapter plugged in again;
    // returns once open, or once the system refused (lineOpen() stays false).
    void reopenLine();

    // Start and stop work on the thread the beacon lives on.
    void attach();
    void detach(QThread *moveTo);

Q_SIGNALS:
    // Emitted on the worker thread.
    void bytesReceived(const QByteArray &bytes);
    void replied(const QByteArray &bytes);
    void lineClosed();
    // Emitted on the worker thread: request number `request` showed `fault`.
    void faultApplied(int request, beacons::Fault fault);
    // Emitted on the worker thread: the line is back, on `device`.
    void lineReopened(const QString &device);

private:
    // How a request is answered is settled when it comes in.
    struct PendingReply
    {
        QDeadlineTimer due;
        Fault fault;
        bool sweeping;
        int angleNoise;
        double bearingNoiseSteps;
        std::optional<quint8> outlier;
    };

    void runOnWorker(const std::function<void()> &work);
    void onReadable();
    void onWritable();
    void handleByte(char byte);
    void planReply();
    void sendDueReplies();
    QByteArray composeReply(const PendingReply &request) const;
    void writeToLine(const QByteArray &bytes);
    void closeLineHere();
    void reopenLineHere();
    void watchLine();
    // With m_mutex held: the angle byte for where the target is at `at`,
    // `noiseSteps` added before the rounding; where the target is at `at`.
    quint8 angleAt(MonotonicTime at, double noiseSteps) const;
    FieldPoint fieldTargetAt(MonotonicTime at) const;
    QPointF tableTargetAt(MonotonicTime at) const;

    const Side m_side;
    PtyPair m_pty;

    // Worker-thread state.
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_replyTimer = nullptr;
    QTimer *m_replugTimer = nullptr;
    std::deque<PendingReply> m_pending;
    QByteArray m_outbox;
    int m_uRun = 0;

    // Shared state.
    mutable QMutex m_mutex;
    QString m_slavePath;
    QByteArray m_received;
    QByteArray m_sent;
    bool m_initialised = false;
    bool m_sweeping = false;
    bool m_lineOpen = true;
    Fault m_fault = Fault::None;
    std::unique_ptr<FaultSchedule> m_schedule;
    std::unique_ptr<AngleNoise> m_noise;
    std::unique_ptr<GaussianAngleNoise> m_bearingNoise;
    std::unique_ptr<OutlierDraws> m_outliers;
    double m_lagMs = 0.0;
    int m_replugDelayMs = DefaultReplugDelayMs;
    int m_requests = 0;
    std::vector<AppliedFault> m_applied;
    int m_burstCount = DefaultBurstCount;
    int m_replyDelayMs = DefaultReplyDelayMs;
    FieldPoint m_fixedTarget;
    // Set: the target stands there on the table, whatever m_fixedTarget says.
    std::optional<QPointF> m_fixedTargetMm;
    bool m_loop = false;
    MonotonicTime m_loopStart;
    // Set: the target follows it on the table, whatever the above say.
    std::optional<MovingPath> m_path;
    MonotonicTime m_pathStart;
    // Unset: the beacon reckons in field units, as A at (0, 0) or B at (1, 0).
    std::optional<TableLayout> m_table;
};

// Beacon A and beacon B, each on a pty of its own, answering on a thread of
// their own for as long as the pair lives.
class VirtualBeaconPair
{
public:
    VirtualBeaconPair(); // throws std::runtime_error when no pty can be had
    ~VirtualBeaconPair();
    VirtualBeaconPair(const VirtualBeaconPair &) = delete;
    VirtualBeaconPair &operator=(const VirtualBeaconPair &) = delete;

    VirtualBeacon &a() { return *m_a; }
    VirtualBeacon &b() { return *m_b; }
    VirtualBeacon &beacon(Side side) { return side == Side::A ? *m_a : *m_b; }

    // The same for both beacons.
    void setTarget(FieldPoint point);
    void setLoopPath();
    void setTable(const TableLayout &layout);
    void setTargetMm(QPointF pointMm);
    // Both beacons on one path from one start: they see one target.
    void setPath(const MovingPath &path, MonotonicTime start);
    void setReplyDelay(int ms);
    void setFault(Fault fault);
    // Beacon A takes stream 0 of the seed, beacon B stream 1.
    void setRandomFaults(quint64 seed);
    // Beacon A takes stream 2 of the seed, beacon B stream 3: the noise
    // draws nothing from the faults' streams.
    void setNoise(int steps, quint64 seed);
    // Beacon A takes streams 4 and 6 of the seed, beacon B 5 and 7.
    void setAngleNoise(double sdDegrees, quint64 seed);
    void setOutliers(double fraction, quint64 seed);
    void setReplugDelay(int ms);

private:
    QThread m_thread;
    std::unique_ptr<VirtualBeacon> m_a;
    std::unique_ptr<VirtualBeacon> m_b;
};

// Fault names as the program's --fault option takes them.
QString faultName(Fault fault);
std::optional<Fault> faultFromName(const QString &name);

} // namespace beacons
