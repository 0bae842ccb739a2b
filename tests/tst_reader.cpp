// SPDX-License-Identifier: MIT
// The position reader over two scripted lines of its own interface: what it
// sets aside, sends, logs and takes from the replies, how its wait ends (both
// end markers, the deadline, a stop request, a failing line), and what it
// tells those who watch it.
#include "base/errors.h"
#include "console/qvFormat.h"
#include "link/TBeaconLine.h"
#include "link/TPositionReader.h"
#include "link/trafficclock.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

const QString NotOpenText = QStringLiteral("ie_NOpen - device not open");

// The traffic as the console shows it.
class RecordingLog : public TTrafficLog
{
public:
    void addLine(const QString &format, const QVariantList &args) override
    {
        lines << formatText(format, args);
    }

    QStringList lines;
};

class ReplySchedule;

// One beacon's line as a test scripts it. Like the serial line, it refuses
// every operation while closed.
class ScriptedLine : public TBeaconLine
{
public:
    enum class Call { ByteReady, ReadByte, SendText };

    explicit ScriptedLine(ReplySchedule &schedule) : m_schedule(schedule) {}

    void setOpen(bool open) { m_open = open; }
    // Bytes on the line before anything is sent.
    void setWaiting(const QByteArray &bytes) { m_input = bytes; }
    // From the next request on, `call` raises ESerialError(message) once
    // `bytesRead` bytes of the reply have been read (SendText: at once).
    void failAt(Call call, int bytesRead, const QString &message)
    {
        m_failure = Failure{call, bytesRead, message};
    }

    void land(const QByteArray &bytes) { m_input += bytes; }
    bool inputEmpty() const { return m_input.isEmpty(); }
    const QList<QByteArray> &sent() const { return m_sent; }
    int byteReadyCalls() const { return m_byteReadyCalls; }

    bool Open() const override { return m_open; }

    bool ByteReady() override
    {
        ++m_byteReadyCalls;
        refuseIfDue(Call::ByteReady);
        return !m_input.isEmpty();
    }

    quint8 ReadByte() override;

    void SendText(const QByteArray &text) override;

private:
    struct Failure
    {
        Call call;
        int bytesRead;
        QString message;
    };

    void refuseIfDue(Call call) const
    {
        if (!m_open)
            throw ESerialError(NotOpenText);
        if (m_failure && m_failure->call == call &&
            (call == Call::SendText || (m_requested && m_replyBytesRead >= m_failure->bytesRead)))
            throw ESerialError(m_failure->message);
    }

    ReplySchedule &m_schedule;
    bool m_open = true;
    QByteArray m_input;
    QList<QByteArray> m_sent;
    std::optional<Failure> m_failure;
    bool m_requested = false;
    int m_replyBytesRead = 0;
    int m_byteReadyCalls = 0;
};

// When the scripted replies land: in the order of their delays after the
// first request, those of one delay together, and each only once every byte
// landed before it has been read. What the reader takes and logs then never
// depends on the machine's speed, while each landing still has to wake the
// reader's wait from the event loop.
class ReplySchedule : public QObject
{
public:
    void add(int delayMs, ScriptedLine &line, const QByteArray &bytes)
    {
        if (!bytes.isEmpty())
            m_landings[delayMs].append({&line, bytes});
    }
    // Runs inside the reader's wait, right after each landing.
    void setOnLanding(std::function<void()> onLanding) { m_onLanding = std::move(onLanding); }

    void requestSent()
    {
        if (m_running)
            return;
        m_running = true;
        m_lastDelay = 0;
        planNext();
    }

    void byteTaken()
    {
        if (!m_unread)
            return;
        for (const ScriptedLine *line : std::as_const(m_landedOn))
            if (!line->inputEmpty())
                return;
        m_unread = false;
        planNext();
    }

private:
    using Landing = QList<std::pair<ScriptedLine *, QByteArray>>;

    void planNext()
    {
        if (m_landings.isEmpty()) {
            m_running = false;
            return;
        }
        QTimer::singleShot(m_landings.firstKey() - m_lastDelay, Qt::PreciseTimer, this,
                           [this] { landNext(); });
    }

    void landNext()
    {
        m_lastDelay = m_landings.firstKey();
        const Landing landing = m_landings.take(m_lastDelay);
        m_landedOn.clear();
        for (const auto &[line, bytes] : landing) {
            line->land(bytes);
            m_landedOn << line;
        }
        m_unread = true;
        if (m_onLanding)
            m_onLanding();
    }

    QMap<int, Landing> m_landings;
    std::function<void()> m_onLanding;
    QList<const ScriptedLine *> m_landedOn;
    bool m_running = false;
    bool m_unread = false;
    int m_lastDelay = 0;
};

quint8 ScriptedLine::ReadByte()
{
    refuseIfDue(Call::ReadByte);
    // The reader reads only after ByteReady(): a read of nothing is its fault.
    if (m_input.isEmpty())
        throw ESerialError(QStringLiteral("read with no byte waiting"));
    const auto byte = quint8(m_input.front());
    m_input.remove(0, 1);
    if (m_requested)
        ++m_replyBytesRead;
    m_schedule.byteTaken();
    return byte;
}

void ScriptedLine::SendText(const QByteArray &text)
{
    refuseIfDue(Call::SendText);
    m_sent << text;
    m_requested = true;
    m_schedule.requestSent();
}

std::optional<quint8> angle(quint8 value)
{
    return value;
}

// A clock the test sets: each landing happens at its delay after the requests.
class SetClock : public TTrafficClock
{
public:
    qint64 lastByteTenths() override { return tenths; }
    qint64 nowTenths() override { return tenths; }
    qint64 tenths = 0;
};

// Angles read in a failure message.
QString shown(std::optional<quint8> value)
{
    return value ? QStringLiteral("0x%1").arg(int(*value), 2, 16, QLatin1Char('0'))
                 : QStringLiteral("none");
}

const QString TxA = QStringLiteral("[TxA] ?");
const QString TxB = QStringLiteral("[TxB] ?");
const QString Timeout = QStringLiteral("*** timeout***");

// The text of the serial error a reading raises, or ends on; empty when none.
QString errorOfReading(TPositionReader &reader)
{
    try {
        const std::optional<TReading> reading = reader.read();
        if (reading && reading->failure) {
            if (reading->end != TReadingEnd::Failed)
                return QStringLiteral("a failure in a reading that did not fail");
            std::rethrow_exception(reading->failure);
        }
    } catch (const ESerialError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(std::optional<quint8>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(ScriptedLine::Call)

namespace {
// One reading of a run: when its requests go, in tenths of a millisecond,
// what waits on A's line before them, what lands on each line after them
// (delay in ms, bytes), and the angles it must give.
struct RunStep
{
    qint64 atTenths;
    QByteArray waitingA;
    QList<std::pair<int, QByteArray>> landA;
    QList<std::pair<int, QByteArray>> landB;
    std::optional<quint8> angleA;
    std::optional<quint8> angleB;
};
using Run = QList<RunStep>;
} // namespace
Q_DECLARE_METATYPE(Run)

class TestReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void reading_data();
    void reading();
    void stopDuringTheWait();
    void nestedReadingReturnsAtOnce();
    void lineFailsDuringTheWait_data();
    void lineFailsDuringTheWait();
    void requestFails_data();
    void requestFails();
    void silentLineWaitsForTheDeadline();
    void replyTimes_data();
    void replyTimes();
    void deadlineKeptOutside();
    void lateReplyNeverPaired_data();
    void lateReplyNeverPaired();

private:
    // Two scripted lines, their replies, the log, and the reader over them.
    struct Rig
    {
        ReplySchedule schedule;
        ScriptedLine lineA{schedule};
        ScriptedLine lineB{schedule};
        RecordingLog log;
        TPositionReader reader{lineA, lineB, log};
    };

    std::unique_ptr<Rig> m;
};

void TestReader::init()
{
    m = std::make_unique<Rig>();
}

void TestReader::cleanup()
{
    m.reset();
}

void TestReader::reading_data()
{
    QTest::addColumn<QByteArray>("waitingA");
    QTest::addColumn<QByteArray>("waitingB");
    QTest::addColumn<QByteArray>("replyA");
    QTest::addColumn<int>("delayA");
    QTest::addColumn<QByteArray>("replyB");
    QTest::addColumn<int>("delayB");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<std::optional<quint8>>("angleA");
    QTest::addColumn<std::optional<quint8>>("angleB");

    const QByteArray nothing;
    const std::optional<quint8> none;

    // Replies of one delay land together: one byte a line a pass, A first.
    QTest::newRow("both replies") << nothing << nothing << QByteArray("\x64\xFF") << 10
                                  << QByteArray("\x65\xFF") << 10
                                  << QStringList{TxA,        TxB,        "[RxA] 64",
                                                 "[RxB] 65", "[RxA] FF", "[RxB] FF"}
                                  << angle(0x64) << angle(0x65);
    QTest::newRow("B silent") << nothing << nothing << QByteArray("\x64\xFF") << 10 << nothing << 0
                              << QStringList{TxA, TxB, "[RxA] 64", "[RxA] FF", Timeout}
                              << angle(0x64) << none;
    QTest::newRow("A's end marker missing")
        << nothing << nothing << QByteArray("\x64") << 10 << QByteArray("\x65\xFF") << 10
        << QStringList{TxA, TxB, "[RxA] 64", "[RxB] 65", "[RxB] FF", Timeout} << angle(0x64)
        << angle(0x65);
    // Counted, the waiting angle would be A's, and the waiting end marker
    // would end the reading before B's reply.
    QTest::newRow("bytes waiting before the request")
        << QByteArray("\x05") << QByteArray("\x07\xFF") << QByteArray("\xFF") << 10
        << QByteArray("\x64\xFF") << 20 << QStringList{"[RxA] 05", "[RxB] 07", "[RxB] FF", TxA, TxB,
                                                       "[RxA] FF", "[RxB] 64", "[RxB] FF"}
        << none << angle(0x64);
    QTest::newRow("B sends its end marker alone")
        << nothing << nothing << QByteArray("\x64\xFF") << 10 << QByteArray("\xFF") << 10
        << QStringList{TxA, TxB, "[RxA] 64", "[RxB] FF", "[RxA] FF"} << angle(0x64) << none;
    // B's reply is complete first; A's goes on being read to its end.
    QTest::newRow("several angle bytes, the last one wins")
        << nothing << nothing << QByteArray("\x10\x20\x30\xFF") << 10 << QByteArray("\x40\xFF")
        << 10 << QStringList{TxA,        TxB,        "[RxA] 10", "[RxB] 40",
                             "[RxA] 20", "[RxB] FF", "[RxA] 30", "[RxA] FF"}
        << angle(0x30) << angle(0x40);
    QTest::newRow("an angle after A's end marker while B's reply is awaited")
        << nothing << nothing << QByteArray("\x64\xFF\x66") << 10 << QByteArray("\x65\xFF") << 20
        << QStringList{TxA, TxB, "[RxA] 64", "[RxA] FF", "[RxA] 66", "[RxB] 65", "[RxB] FF"}
        << angle(0x66) << angle(0x65);
}

void TestReader::reading()
{
    QFETCH(QByteArray, waitingA);
    QFETCH(QByteArray, waitingB);
    QFETCH(QByteArray, replyA);
    QFETCH(int, delayA);
    QFETCH(QByteArray, replyB);
    QFETCH(int, delayB);
    QFETCH(QStringList, log);
    QFETCH(std::optional<quint8>, angleA);
    QFETCH(std::optional<quint8>, angleB);

    m->lineA.setWaiting(waitingA);
    m->lineB.setWaiting(waitingB);
    m->schedule.add(delayA, m->lineA, replyA);
    m->schedule.add(delayB, m->lineB, replyB);
    QSignalSpy started(&m->reader, &TPositionReader::readingStarted);
    QSignalSpy ended(&m->reader, &TPositionReader::readingEnded);
    // Watchers start from what they are told: both requests out when the wait
    // begins, the reader free again when it ends.
    std::optional<int> requestsOutAtStart;
    std::optional<bool> readingAtEnd;
    QObject watcher;
    connect(&m->reader, &TPositionReader::readingStarted, &watcher,
            [&] { requestsOutAtStart = int(m->lineA.sent().size() + m->lineB.sent().size()); });
    connect(&m->reader, &TPositionReader::readingEnded, &watcher,
            [&] { readingAtEnd = m->reader.reading(); });

    const std::optional<TReading> angles = m->reader.read();

    QCOMPARE(m->log.lines, log);
    QVERIFY(angles);
    QCOMPARE(shown(angles->angleA), shown(angleA));
    QCOMPARE(shown(angles->angleB), shown(angleB));
    QCOMPARE(m->lineA.sent(), QList<QByteArray>{"?"});
    QCOMPARE(m->lineB.sent(), QList<QByteArray>{"?"});
    QCOMPARE(started.count(), 1);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(requestsOutAtStart, std::optional<int>(2));
    QCOMPARE(readingAtEnd, std::optional<bool>(false));
    QVERIFY(!m->reader.reading());
}

void TestReader::stopDuringTheWait()
{
    SetClock clock;
    m->reader.setClock(&clock);
    QSignalSpy started(&m->reader, &TPositionReader::readingStarted);
    QSignalSpy ended(&m->reader, &TPositionReader::readingEnded);
    // Both lines silent: only the stop can end the wait before the deadline.
    std::optional<bool> readingWhenStopped;
    QTimer::singleShot(20, &m->reader, [&] {
        readingWhenStopped = m->reader.reading();
        m->reader.requestStop();
    });

    const std::optional<TReading> angles = m->reader.read();

    QCOMPARE(readingWhenStopped, std::optional<bool>(true));
    QVERIFY(angles);
    QCOMPARE(angles->end, TReadingEnd::Stopped);
    QVERIFY(!angles->angleA && !angles->angleB);
    QCOMPARE(m->log.lines, (QStringList{TxA, TxB}));
    QCOMPARE(started.count(), 1);
    QCOMPARE(ended.count(), 1);
    QVERIFY(!m->reader.reading());
    QVERIFY(!m->reader.stopRequested());

    // A stop asked for while no reading waits is dropped: the next reading,
    // once the stopped one's replies can no longer come, runs to its end.
    clock.tenths += TOwedReplies::LateReplyTenths;
    m->reader.requestStop();
    m->log.lines.clear();
    m->schedule.add(10, m->lineA, "\x64\xFF");
    m->schedule.add(10, m->lineB, "\x65\xFF");
    const std::optional<TReading> next = m->reader.read();
    QVERIFY(next);
    QCOMPARE(shown(next->angleA), shown(0x64));
    QCOMPARE(shown(next->angleB), shown(0x65));
    QCOMPARE(m->log.lines.last(), QStringLiteral("[RxB] FF"));
    QCOMPARE(ended.count(), 2);
}

void TestReader::nestedReadingReturnsAtOnce()
{
    m->schedule.add(10, m->lineA, "\x64\xFF");
    m->schedule.add(20, m->lineB, "\x65\xFF");
    QSignalSpy started(&m->reader, &TPositionReader::readingStarted);
    QSignalSpy ended(&m->reader, &TPositionReader::readingEnded);
    struct Nested
    {
        std::optional<TReading> result;
        qsizetype linesLogged = 0;
        qsizetype textsSent = 0;
        qsizetype startedSignals = 0;
        qsizetype endedSignals = 0;
    };
    std::optional<Nested> nested;
    // A handler that runs inside the wait asks for a reading of its own.
    m->schedule.setOnLanding([&] {
        if (nested)
            return;
        const qsizetype lines = m->log.lines.size();
        const qsizetype texts = m->lineA.sent().size() + m->lineB.sent().size();
        const qsizetype startedBefore = started.count();
        const qsizetype endedBefore = ended.count();
        Nested seen;
        seen.result = m->reader.read();
        seen.linesLogged = m->log.lines.size() - lines;
        seen.textsSent = m->lineA.sent().size() + m->lineB.sent().size() - texts;
        seen.startedSignals = started.count() - startedBefore;
        seen.endedSignals = ended.count() - endedBefore;
        nested = seen;
    });

    const std::optional<TReading> angles = m->reader.read();

    QVERIFY(nested);
    QVERIFY(!nested->result);
    QCOMPARE(nested->linesLogged, 0);
    QCOMPARE(nested->textsSent, 0);
    QCOMPARE(nested->startedSignals, 0);
    QCOMPARE(nested->endedSignals, 0);
    // The outer reading went on and took both replies.
    QVERIFY(angles);
    QCOMPARE(shown(angles->angleA), shown(0x64));
    QCOMPARE(shown(angles->angleB), shown(0x65));
    QCOMPARE(m->log.lines, (QStringList{TxA, TxB, "[RxA] 64", "[RxA] FF", "[RxB] 65", "[RxB] FF"}));
    QCOMPARE(started.count(), 1);
    QCOMPARE(ended.count(), 1);
    QVERIFY(!m->reader.reading());
}

void TestReader::lineFailsDuringTheWait_data()
{
    QTest::addColumn<bool>("onA");
    QTest::addColumn<ScriptedLine::Call>("call");
    QTest::addColumn<int>("bytesRead");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("A's look for bytes, after its first byte")
        << true << ScriptedLine::Call::ByteReady << 1
        << QStringList{TxA, TxB, "[RxA] 64", "[RxB] 65"};
    QTest::newRow("B's read of its first byte")
        << false << ScriptedLine::Call::ReadByte << 0 << QStringList{TxA, TxB, "[RxA] 64"};
}

void TestReader::lineFailsDuringTheWait()
{
    QFETCH(bool, onA);
    QFETCH(ScriptedLine::Call, call);
    QFETCH(int, bytesRead);
    QFETCH(QStringList, log);

    const QString failure = QStringLiteral("Echec de la lecture sur le port : Input/output error");
    (onA ? m->lineA : m->lineB).failAt(call, bytesRead, failure);
    m->schedule.add(10, m->lineA, "\x64\xFF");
    m->schedule.add(10, m->lineB, "\x65\xFF");
    QSignalSpy started(&m->reader, &TPositionReader::readingStarted);
    QSignalSpy ended(&m->reader, &TPositionReader::readingEnded);

    const QString raised = errorOfReading(m->reader);

    QCOMPARE(raised, failure);
    QCOMPARE(m->log.lines, log);
    QCOMPARE(started.count(), 1);
    QCOMPARE(ended.count(), 1);
    QVERIFY(!m->reader.reading());
    QVERIFY(!m->reader.stopRequested());
}

void TestReader::requestFails_data()
{
    QTest::addColumn<bool>("closeA");
    QTest::addColumn<QString>("refusalOnB");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("requestsOut");

    // The closed line's bytes are not looked at; the request fails on it with
    // the line's own text, logged first like any command.
    QTest::newRow("A closed") << true << QString() << NotOpenText << QStringList{"[RxB] 07", TxA}
                              << 0;
    const QString tooSmall = QStringLiteral("Output buffer too small for block");
    QTest::newRow("B refuses the request")
        << false << tooSmall << tooSmall << QStringList{"[RxA] 05", "[RxB] 07", TxA, TxB} << 1;
}

void TestReader::requestFails()
{
    QFETCH(bool, closeA);
    QFETCH(QString, refusalOnB);
    QFETCH(QString, message);
    QFETCH(QStringList, log);
    QFETCH(int, requestsOut);

    m->lineA.setWaiting("\x05");
    m->lineB.setWaiting("\x07");
    m->lineA.setOpen(!closeA);
    if (!refusalOnB.isEmpty())
        m->lineB.failAt(ScriptedLine::Call::SendText, 0, refusalOnB);
    QSignalSpy started(&m->reader, &TPositionReader::readingStarted);
    QSignalSpy ended(&m->reader, &TPositionReader::readingEnded);

    const QString raised = errorOfReading(m->reader);

    QCOMPARE(raised, message);
    QCOMPARE(m->log.lines, log);
    QCOMPARE(int(m->lineA.sent().size() + m->lineB.sent().size()), requestsOut);
    QCOMPARE(started.count(), 0);
    QCOMPARE(ended.count(), 0);
    QVERIFY(!m->reader.reading());
}

void TestReader::silentLineWaitsForTheDeadline()
{
    constexpr int DeadlineMs = 200;
    m->reader.setDeadlineMs(DeadlineMs);
    m->schedule.add(10, m->lineA, "\x64\xFF");
    QElapsedTimer clock;
    clock.start();

    const std::optional<TReading> angles = m->reader.read();

    const qint64 waitedNs = clock.nsecsElapsed();
    QVERIFY2(waitedNs >= qint64(DeadlineMs) * 1000 * 1000,
             qPrintable(QStringLiteral("ended after %1 ms").arg(double(waitedNs) / 1e6)));
    QVERIFY(angles);
    QCOMPARE(shown(angles->angleA), shown(0x64));
    QCOMPARE(shown(angles->angleB), shown(std::nullopt));
    QCOMPARE(m->log.lines, (QStringList{TxA, TxB, "[RxA] 64", "[RxA] FF", Timeout}));
    // The wait blocks between events instead of spinning: B is looked at
    // once a pass, and passes come only with the reply, its reading and the
    // deadline. A spinning wait looks thousands of times.
    QVERIFY2(m->lineB.byteReadyCalls() < 100,
             qPrintable(QStringLiteral("%1 looks at B").arg(m->lineB.byteReadyCalls())));
}

void TestReader::replyTimes_data()
{
    QTest::addColumn<QByteArray>("waitingA");
    QTest::addColumn<QByteArray>("replyA");
    QTest::addColumn<int>("delayA");
    QTest::addColumn<QByteArray>("replyB");
    QTest::addColumn<int>("delayB");
    QTest::addColumn<QByteArray>("moreA");
    QTest::addColumn<int>("delayMoreA");
    QTest::addColumn<std::optional<double>>("msA");
    QTest::addColumn<std::optional<double>>("msB");

    const QByteArray nothing;
    const std::optional<double> none;
    QTest::newRow("both") << nothing << QByteArray("\x64\xFF") << 12 << QByteArray("\x65\xFF") << 30
                          << nothing << 0 << std::optional<double>(12.0)
                          << std::optional<double>(30.0);
    QTest::newRow("B silent") << nothing << QByteArray("\x64\xFF") << 12 << nothing << 0 << nothing
                              << 0 << std::optional<double>(12.0) << none;
    QTest::newRow("A's end marker comes later")
        << nothing << QByteArray("\x64") << 12 << QByteArray("\x65\xFF") << 15 << QByteArray("\xFF")
        << 40 << std::optional<double>(40.0) << std::optional<double>(15.0);
    // Only the first end marker of a reply counts.
    QTest::newRow("a second end marker")
        << nothing << QByteArray("\xFF") << 5 << QByteArray("\x65\xFF") << 15
        << QByteArray("\x66\xFF") << 15 << std::optional<double>(5.0)
        << std::optional<double>(15.0);
    // An end marker set aside before the request answers nothing of it.
    QTest::newRow("end marker waiting")
        << QByteArray("\x05\xFF") << QByteArray("\x64") << 12 << QByteArray("\x65\xFF") << 15
        << nothing << 0 << none << std::optional<double>(15.0);
}

void TestReader::replyTimes()
{
    QFETCH(QByteArray, waitingA);
    QFETCH(QByteArray, replyA);
    QFETCH(int, delayA);
    QFETCH(QByteArray, replyB);
    QFETCH(int, delayB);
    QFETCH(QByteArray, moreA);
    QFETCH(int, delayMoreA);
    QFETCH(std::optional<double>, msA);
    QFETCH(std::optional<double>, msB);

    // The requests go out at 1.0 ms; each landing sets the clock to its delay
    // after them, so the times never depend on the machine.
    SetClock clock;
    clock.tenths = 10;
    m->reader.setClock(&clock);
    m->reader.setDeadlineMs(300);
    m->lineA.setWaiting(waitingA);
    QMap<int, int> landings;
    for (const auto &[delay, line, bytes] :
         {std::tuple{delayA, &m->lineA, replyA}, std::tuple{delayB, &m->lineB, replyB},
          std::tuple{delayMoreA, &m->lineA, moreA}}) {
        m->schedule.add(delay, *line, bytes);
        if (!bytes.isEmpty())
            ++landings[delay];
    }
    QList<int> delays = landings.keys();
    m->schedule.setOnLanding([&] { clock.tenths = 10 + qint64(delays.takeFirst()) * 10; });

    const std::optional<TReading> angles = m->reader.read();

    QVERIFY(angles);
    QCOMPARE(angles->replyMsA, msA);
    QCOMPARE(angles->replyMsB, msB);
    QCOMPARE(angles->end, msA && msB ? TReadingEnd::Replies : TReadingEnd::Deadline);
    // The reading starts before its requests and ends after its last byte.
    QCOMPARE(angles->startedTenths, qint64(10));
    QVERIFY(angles->endedTenths >= 10 + qint64(std::max({delayA, delayB, delayMoreA})) * 10);
}

void TestReader::deadlineKeptOutside()
{
    // No deadline of its own: B stays silent, and only deadlineReached() ends
    // the wait, as the deadline would.
    m->reader.setDeadlineMs(TPositionReader::NoDeadline);
    m->schedule.add(10, m->lineA, "\x64\xFF");
    // Once A's reply is read, whenever that is.
    QTimer outside;
    outside.setInterval(5);
    connect(&outside, &QTimer::timeout, &m->reader, [&] {
        if (m->log.lines.contains(QStringLiteral("[RxA] FF")))
            m->reader.deadlineReached();
    });
    outside.start();
    const std::optional<TReading> angles = m->reader.read();
    QVERIFY(angles);
    QCOMPARE(shown(angles->angleA), shown(0x64));
    QCOMPARE(shown(angles->angleB), shown(std::nullopt));
    QCOMPARE(m->log.lines, (QStringList{TxA, TxB, "[RxA] 64", "[RxA] FF", Timeout}));
    QCOMPARE(angles->end, TReadingEnd::Deadline);
}

void TestReader::lateReplyNeverPaired_data()
{
    QTest::addColumn<Run>("run");
    const std::optional<quint8> none;
    using Land = QList<std::pair<int, QByteArray>>;

    // Each reply's angle is the number of its request. A's reply to the
    // first request is late, and comes after its replies to later ones.
    QTest::newRow("late by two readings") << Run{
        {0, {}, {}, Land{{5, "\x01\xFF"}}, none, angle(1)},
        {500, {}, Land{{5, "\x02\xFF"}}, Land{{5, "\x02\xFF"}}, none, angle(2)},
        // B's reply ends the reading before A's own reply comes.
        {1000, {}, Land{{2, "\x01\xFF"}}, Land{{5, "\x03\xFF"}}, none, angle(3)},
        {1500, "\x03\xFF", Land{{5, "\x04\xFF"}}, Land{{5, "\x04\xFF"}}, angle(4), angle(4)}};
    QTest::newRow("late by one reading, after the reply to it") << Run{
        {0, {}, {}, Land{{5, "\x01\xFF"}}, none, angle(1)},
        {500, {}, Land{{5, "\x02\xFF"}, {8, "\x01\xFF"}}, Land{{10, "\x02\xFF"}}, none, angle(2)},
        {1000, {}, Land{{5, "\x03\xFF"}}, Land{{5, "\x03\xFF"}}, angle(3), angle(3)}};
    QTest::newRow("late, set aside between readings")
        << Run{{0, {}, {}, Land{{5, "\x01\xFF"}}, none, angle(1)},
               {500, "\x01\xFF", Land{{5, "\x02\xFF"}}, Land{{5, "\x02\xFF"}}, angle(2), angle(2)}};
    // A silent reply is awaited 200 ms, then taken as lost.
    QTest::newRow("silent") << Run{
        {0, {}, {}, Land{{5, "\x01\xFF"}}, none, angle(1)},
        {500, {}, Land{{5, "\x02\xFF"}}, Land{{5, "\x02\xFF"}}, none, angle(2)},
        {1999, {}, Land{{5, "\x03\xFF"}}, Land{{5, "\x03\xFF"}}, none, angle(3)},
        {2000, {}, Land{{5, "\x04\xFF"}}, Land{{5, "\x04\xFF"}}, angle(4), angle(4)}};
    // The reply came, only its end marker did not: nothing is owed.
    QTest::newRow("without end marker")
        << Run{{0, {}, Land{{5, "\x01"}}, Land{{5, "\x01\xFF"}}, angle(1), angle(1)},
               {500, {}, Land{{5, "\x02\xFF"}}, Land{{5, "\x02\xFF"}}, angle(2), angle(2)}};
}

void TestReader::lateReplyNeverPaired()
{
    QFETCH(Run, run);
    // Readings follow each other at a short period, each waiting less than
    // the beacons may take to answer late.
    SetClock clock;
    m->reader.setClock(&clock);
    m->reader.setDeadlineMs(45);
    int number = 0;
    for (const RunStep &step : run) {
        ++number;
        clock.tenths = step.atTenths;
        m->lineA.setWaiting(step.waitingA);
        for (const auto &[delay, bytes] : step.landA)
            m->schedule.add(delay, m->lineA, bytes);
        for (const auto &[delay, bytes] : step.landB)
            m->schedule.add(delay, m->lineB, bytes);

        const std::optional<TReading> reading = m->reader.read();

        QVERIFY(reading);
        const QString where = QStringLiteral("reading %1").arg(number);
        QVERIFY2(reading->angleA == step.angleA,
                 qPrintable(where + QStringLiteral(": A ") + shown(reading->angleA)));
        QVERIFY2(reading->angleB == step.angleB,
                 qPrintable(where + QStringLiteral(": B ") + shown(reading->angleB)));
        QVERIFY(m->lineA.inputEmpty() && m->lineB.inputEmpty());
    }
}

QTEST_GUILESS_MAIN(TestReader)

#include "tst_reader.moc"
