#pragma once

#include "beaconfield.h"
#include "ptypair.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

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

// One virtual beacon at the master end of its own pseudo-terminal. It lives
// on a worker thread (see VirtualBeaconPair) and keeps answering whatever the
// tool's thread does. Every public method may be called from any thread.
//
// Commands: five "U" in a row initialise it (and stop any sweeping); ">" (A)
// or "<" (B) starts sweeping, whether initialised or not; "!" stops it. "?"
// is answered after the reply delay: the angle of the target and 0xFF while
// sweeping, 0xFF alone otherwise. Other bytes are recorded and ignored.
class VirtualBeacon : public QObject
{
    Q_OBJECT

public:
    explicit VirtualBeacon(Side side); // opens the pty; throws std::runtime_error
    ~VirtualBeacon() override;

    Side side() const { return m_side; }
    // The device the tool opens, e.g. "/dev/pts/5".
    QString devicePath() const { return m_slavePath; }

    // Every byte received since the start or the last clearReceived().
    QByteArray received() const;
    void clearReceived();
    // Every byte written to the line since the start.
    QByteArray sent() const;

    bool initialised() const;
    bool sweeping() const;

    void setFault(Fault fault);
    Fault fault() const;
    void setBurstCount(int count);
    void setReplyDelay(int ms);

    // The target stays at `point`.
    void setTarget(FieldPoint point);
    // The target follows the slow loop of loopPosition(), from its start now.
    void setLoopPath();
    // Where the target is now.
    FieldPoint target() const;

    // Writes `bytes` to the line at once, whatever the state.
    void sendRaw(const QByteArray &bytes);
    // Stops or resumes taking bytes from the line; untaken bytes back up
    // towards the tool's transmit buffer.
    void setReceiving(bool on);
    // Closes the master end, as an unplugged adapter; returns once closed.
    void closeLine();
    bool lineOpen() const;

    // Start and stop work on the thread the beacon lives on.
    void attach();
    void detach(QThread *moveTo);

Q_SIGNALS:
    // Emitted on the worker thread.
    void bytesReceived(const QByteArray &bytes);
    void replied(const QByteArray &bytes);
    void lineClosed();

private:
    // How a request is answered is settled when it comes in.
    struct PendingReply
    {
        QDeadlineTimer due;
        Fault fault;
        bool sweeping;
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

    const Side m_side;
    PtyPair m_pty;
    const QString m_slavePath;

    // Worker-thread state.
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_replyTimer = nullptr;
    std::deque<PendingReply> m_pending;
    QByteArray m_outbox;
    int m_uRun = 0;

    // Shared state.
    mutable QMutex m_mutex;
    QByteArray m_received;
    QByteArray m_sent;
    bool m_initialised = false;
    bool m_sweeping = false;
    bool m_lineOpen = true;
    Fault m_fault = Fault::None;
    int m_burstCount = DefaultBurstCount;
    int m_replyDelayMs = DefaultReplyDelayMs;
    FieldPoint m_fixedTarget;
    bool m_loop = false;
    QElapsedTimer m_loopClock;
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
    void setReplyDelay(int ms);
    void setFault(Fault fault);

private:
    QThread m_thread;
    std::unique_ptr<VirtualBeacon> m_a;
    std::unique_ptr<VirtualBeacon> m_b;
};

// Fault names as the program's --fault option takes them.
QString faultName(Fault fault);
std::optional<Fault> faultFromName(const QString &name);

} // namespace beacons
