// SPDX-License-Identifier: MIT
#include "anglenoise.h"
#include "beaconfield.h"
#include "beaconprogram.h"
#include "faultschedule.h"
#include "targetcommand.h"
#include "targetpath.h"
#include "virtualbeacon.h"

#include "support/badpaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

using namespace beacons;

Q_DECLARE_METATYPE(beacons::Side)
Q_DECLARE_METATYPE(beacons::Fault)
Q_DECLARE_METATYPE(beacons::TablePose)
Q_DECLARE_METATYPE(beacons::TableLayout)
Q_DECLARE_METATYPE(beacons::MovingPath)

namespace {

// Environment variable that turns this program into orvela-beacons.
constexpr char RunProgramVariable[] = "ORVELA_TEST_RUN_BEACONS";

constexpr double Pi = 3.14159265358979323846;
// The field's middle at half a baseline in: both beacons see it at 45 degrees.
constexpr FieldPoint Middle{0.5, 0.5};
constexpr char MiddleAngle = 0x64;
const QByteArray End("\xFF");

// The tool's end of one beacon's cable.
class Line
{
public:
    explicit Line(const QString &device) : m_port(device)
    {
        m_port.setBaudRate(9600);
        m_opened = m_port.open(QIODevice::ReadWrite);
    }
    bool opened() const { return m_opened; }
    void send(const QByteArray &bytes)
    {
        m_port.write(bytes);
        m_port.waitForBytesWritten(1000);
    }
    // Everything that came in so far, waiting for it in the event loop.
    QByteArray &incoming()
    {
        m_incoming += m_port.readAll();
        return m_incoming;
    }
    QSerialPort &port() { return m_port; }

private:
    QSerialPort m_port;
    QByteArray m_incoming;
    bool m_opened = false;
};

// The faults a schedule shows over its first `requests` requests.
std::vector<AppliedFault> scheduledFaults(quint64 seed, quint64 stream, int requests)
{
    FaultSchedule schedule(seed, stream);
    std::vector<AppliedFault> faults;
    for (int request = 1; request <= requests; ++request) {
        const Fault fault = schedule.next();
        if (fault != Fault::None)
            faults.push_back({request, fault});
    }
    return faults;
}

// Sends `requests` position requests to `beacon` one at a time, as the tool
// would, opening the new device whenever a fault closed the line.
void requestWithRandomFaults(VirtualBeacon &beacon, int requests)
{
    auto line = std::make_unique<Line>(beacon.devicePath());
    QVERIFY(line->opened());
    for (int request = 1; request <= requests; ++request) {
        line->send("?");
        QTRY_COMPARE(beacon.requests(), request);
        const std::vector<AppliedFault> applied = beacon.appliedFaults();
        if (applied.empty() || applied.back().request != request ||
            applied.back().fault != Fault::CloseLine)
            continue;
        QSignalSpy errors(&line->port(), &QSerialPort::errorOccurred);
        QTRY_VERIFY(!errors.isEmpty());
        line.reset();
        QTRY_VERIFY(beacon.lineOpen());
        line = std::make_unique<Line>(beacon.devicePath());
        QVERIFY(line->opened());
    }
}

FieldPoint pointAtAngleFromA(double steps)
{
    const double radians = steps / 800.0 * 2 * Pi;
    return {0.5 * std::cos(radians), 0.5 * std::sin(radians)};
}

// The point `distance` away from the beacon standing at `pose` at a true
// bearing of `steps`, as that beacon counts.
QPointF pointSeenAt(Side side, const TablePose &pose, double steps, double distance)
{
    const double radians = steps / 800.0 * 2 * Pi;
    const double along = distance * std::cos(radians);
    return {side == Side::A ? pose.x + along : pose.x - along,
            pose.y + distance * std::sin(radians)};
}

MovingPath movingPath(const char *text, double speedMmS = DefaultPathSpeedMmS)
{
    MovingPath path = parseMovingPath(QString::fromLatin1(text)).path.value();
    path.speedMmS = speedMmS;
    return path;
}

// A target standing at `point`: the path of a fixed target, for the truth file.
MovingPath standingAt(QPointF point)
{
    return {MovingPath::Shape::Jump, point, point, 0.0, 1.0, DefaultPathSpeedMmS};
}

double secondsBetween(MonotonicTime from, MonotonicTime to)
{
    return std::chrono::duration<double>(to - from).count();
}

// How far the angle bytes of a target at a whole step stray, in steps, when a
// normal scatter of `sdSteps` comes before the rounding.
double roundedSpread(double sdSteps)
{
    const auto below = [sdSteps](double steps) {
        return 0.5 * std::erfc(-steps / (sdSteps * std::sqrt(2.0)));
    };
    double variance = 0.0;
    for (int k = -100; k <= 100; ++k)
        variance += k * k * (below(k + 0.5) - below(k - 0.5));
    return std::sqrt(variance);
}

// orvela-beacons, run by this very program, and the devices it printed.
class BeaconProgram
{
public:
    explicit BeaconProgram(const QStringList &options)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(RunProgramVariable), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), options);
    }
    ~BeaconProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(60000);
        }
    }

    QProcess &process() { return m_process; }
    // Reads the two device lines; the test fails when they do not come.
    void readDevices()
    {
        QVERIFY(m_process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_process.peek(4096).count('\n') >= 2, 30000);
        const QByteArray lineA = m_process.readLine().trimmed();
        const QByteArray lineB = m_process.readLine().trimmed();
        QVERIFY2(lineA.startsWith("A /dev/"), lineA.constData());
        QVERIFY2(lineB.startsWith("B /dev/"), lineB.constData());
        m_deviceA = QString::fromLocal8Bit(lineA.mid(2));
        m_deviceB = QString::fromLocal8Bit(lineB.mid(2));
    }
    QString deviceA() const { return m_deviceA; }
    QString deviceB() const { return m_deviceB; }
    // SIGTERM, and the program's exit code once it has ended; -1 if it did not.
    int stop()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(60000) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

private:
    QProcess m_process;
    QString m_deviceA;
    QString m_deviceB;
};

// The data lines of a truth file, after its header.
struct TruthLine
{
    qint64 epochMs;
    QPointF pointMm;
};

std::optional<std::vector<TruthLine>> readTruth(const QString &path, QString &why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return std::nullopt;
    }
    const QByteArrayList lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.constFirst() != "time_ms,x_mm,y_mm") {
        why = QStringLiteral("no header");
        return std::nullopt;
    }
    std::vector<TruthLine> truth;
    // What follows the last newline is a line still being written.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QByteArrayList fields = lines[i].split(',');
        bool timeOk = false;
        bool xOk = false;
        bool yOk = false;
        const TruthLine line{fields.value(0).toLongLong(&timeOk),
                             {fields.value(1).toDouble(&xOk), fields.value(2).toDouble(&yOk)}};
        if (fields.size() != 3 || !timeOk || !xOk || !yOk) {
            why = QStringLiteral("line %1: %2").arg(i + 1).arg(QString::fromLatin1(lines[i]));
            return std::nullopt;
        }
        truth.push_back(line);
    }
    return truth;
}

} // namespace

class TestBeacons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void angleOfTarget_data();
    void angleOfTarget();
    void loopStaysInTheField();
    void burstHoldsEveryByteValue();
    void shiftedAngle_data();
    void shiftedAngle();
    void angleOnTable_data();
    void angleOnTable();
    void nominalTableReadsAsField_data();
    void nominalTableReadsAsField();
    void pathPoint_data();
    void pathPoint();
    void movingPathParsed_data();
    void movingPathParsed();

    void commands_data();
    void commands();
    void bothBeaconsSeeTheTarget();
    void answersWhileTheCallerBlocks();

    void faultyReplies_data();
    void faultyReplies();
    void delayedReplies_data();
    void delayedReplies();
    void closingTheLine_data();
    void closingTheLine();
    void randomFaults_data();
    void randomFaults();
    void noisyReplies_data();
    void noisyReplies();
    void repliesOnTable_data();
    void repliesOnTable();
    void lagReply_data();
    void lagReply();
    void bearingScatter_data();
    void bearingScatter();
    void outlierReplies_data();
    void outlierReplies();

    void program_data();
    void program();
    void replyDelayOfB();
    void truthFile_data();
    void truthFile();
    void truthFileRefused_data();
    void truthFileRefused();

    void targetCommand_data();
    void targetCommand();
    void commandLines_data();
    void commandLines();
    void targetFromStandardInput_data();
    void targetFromStandardInput();

private:
    std::unique_ptr<VirtualBeaconPair> m_beacons;
};

void TestBeacons::init()
{
    m_beacons = std::make_unique<VirtualBeaconPair>();
    m_beacons->setTarget(Middle);
}

void TestBeacons::cleanup()
{
    m_beacons.reset();
}

void TestBeacons::angleOfTarget_data()
{
    QTest::addColumn<FieldPoint>("target");
    QTest::addColumn<int>("angleA");
    QTest::addColumn<int>("angleB");
    QTest::newRow("middle") << Middle << 100 << 100;
    QTest::newRow("below A") << FieldPoint{0, 1} << 200 << 100;
    QTest::newRow("below B") << FieldPoint{1, 1} << 100 << 200;
    // B's angle of these two is of no interest: -1.
    QTest::newRow("rounds down") << pointAtAngleFromA(120.4) << 120 << -1;
    QTest::newRow("rounds up") << pointAtAngleFromA(120.6) << 121 << -1;
    QTest::newRow("behind A, clamped") << FieldPoint{-1, 0.01} << 254 << 1;
    QTest::newRow("behind the line") << FieldPoint{0.5, -0.5} << 0 << 0;
}

void TestBeacons::angleOfTarget()
{
    QFETCH(FieldPoint, target);
    QFETCH(int, angleA);
    QFETCH(int, angleB);
    QCOMPARE(int(angleByteFor(Side::A, target)), angleA);
    if (angleB >= 0)
        QCOMPARE(int(angleByteFor(Side::B, target)), angleB);
}

void TestBeacons::loopStaysInTheField()
{
    for (qint64 ms = 0; ms < LoopPeriodMs; ms += 500) {
        const FieldPoint at = loopPosition(ms);
        QVERIFY2(at.x > 0 && at.x < 1 && at.y > 0, qPrintable(QString::number(ms)));
    }
    const FieldPoint start = loopPosition(0);
    const FieldPoint lap = loopPosition(LoopPeriodMs);
    QCOMPARE(lap.x, start.x);
    QCOMPARE(lap.y, start.y);
}

void TestBeacons::burstHoldsEveryByteValue()
{
    const QByteArray burst = burstBytes(256);
    QCOMPARE(burst.size(), 256);
    QSet<char> values(burst.cbegin(), burst.cend());
    QCOMPARE(values.size(), 256);
}

void TestBeacons::shiftedAngle_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("shifted");

    QTest::newRow("unmoved") << 100 << 0 << 100;
    QTest::newRow("down") << 100 << -3 << 97;
    QTest::newRow("up") << 100 << 2 << 102;
    QTest::newRow("to zero") << 3 << -3 << 0;
    QTest::newRow("held at zero") << 1 << -3 << 0;
    QTest::newRow("to the largest angle") << 252 << 2 << 254;
    // Never the end marker, never wrapped round to the other end.
    QTest::newRow("held at the largest angle") << 254 << 1 << 254;
    QTest::newRow("far past the largest angle") << 250 << 254 << 254;
}

void TestBeacons::shiftedAngle()
{
    QFETCH(int, angle);
    QFETCH(int, offset);
    QFETCH(int, shifted);
    QCOMPARE(int(beacons::shiftedAngle(quint8(angle), offset)), shifted);
}

void TestBeacons::angleOnTable_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<TablePose>("pose");
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<int>("angle");

    const QPointF fromA(1200, 900);
    QTest::newRow("A displaced") << Side::A << TablePose{200, -100, 0} << fromA << 100;
    QTest::newRow("A reads 2.4 more") << Side::A << TablePose{200, -100, 2.4} << fromA << 102;
    QTest::newRow("A reads 2.6 more") << Side::A << TablePose{200, -100, 2.6} << fromA << 103;
    QTest::newRow("A reads 3 less") << Side::A << TablePose{200, -100, -3} << fromA << 97;
    QTest::newRow("B displaced") << Side::B << TablePose{2800, 50, 0} << QPointF(1800, 1050) << 100;
    // Bearing and offset add up before the one rounding.
    const TablePose a{10, 20, 0.3};
    QTest::newRow("A, fractions add up")
        << Side::A << a << pointSeenAt(Side::A, a, 120.3, 1500) << 121;
    const TablePose b{3010, -5, 0.4};
    QTest::newRow("B, fractions add up")
        << Side::B << b << pointSeenAt(Side::B, b, 120.3, 1500) << 121;
    const TablePose bLess{3010, -5, -0.7};
    QTest::newRow("B reads 0.7 less")
        << Side::B << bLess << pointSeenAt(Side::B, bLess, 120.3, 1500) << 120;
    const TablePose aMore{0, 0, 20};
    QTest::newRow("held at the largest angle")
        << Side::A << aMore << pointSeenAt(Side::A, aMore, 240, 1000) << 254;
    const TablePose aLess{0, 0, -3};
    QTest::newRow("held at zero") << Side::A << aLess << pointSeenAt(Side::A, aLess, 2, 1000) << 0;
    QTest::newRow("behind B's line")
        << Side::B << TablePose{3000, 100, 0} << QPointF(1500, 50) << 0;
    QTest::newRow("past B") << Side::B << TablePose{3000, 0, 0} << QPointF(4000, 1000) << 254;
}

void TestBeacons::angleOnTable()
{
    QFETCH(Side, side);
    QFETCH(TablePose, pose);
    QFETCH(QPointF, target);
    QFETCH(int, angle);
    QCOMPARE(int(angleByteFor(side, pose, target)), angle);
}

void TestBeacons::nominalTableReadsAsField_data()
{
    QTest::addColumn<FieldPoint>("target");
    QTest::newRow("middle") << Middle;
    QTest::newRow("below A") << FieldPoint{0, 1};
    QTest::newRow("below B") << FieldPoint{1, 1};
    QTest::newRow("quarter") << FieldPoint{0.25, 0.5};
    QTest::newRow("rounds down") << pointAtAngleFromA(120.4);
    QTest::newRow("rounds up") << pointAtAngleFromA(120.6);
    QTest::newRow("off the middle") << FieldPoint{0.2523, 0.4343};
    QTest::newRow("on the loop") << loopPosition(1234);
    QTest::newRow("behind A, clamped") << FieldPoint{-1, 0.01};
    QTest::newRow("behind the line") << FieldPoint{0.5, -0.5};
}

void TestBeacons::nominalTableReadsAsField()
{
    QFETCH(FieldPoint, target);
    const TableLayout table = nominalTable();
    QCOMPARE(table.a.x, 0.0);
    QCOMPARE(table.b.x, 3000.0);
    for (const Side side : {Side::A, Side::B})
        QCOMPARE(int(angleByteFor(side, table.pose(side), table.onTable(target))),
                 int(angleByteFor(side, target)));
}

void TestBeacons::pathPoint_data()
{
    QTest::addColumn<MovingPath>("path");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QPointF>("point");

    const MovingPath circle = movingPath("circle:1500,1000,500");
    // 500 mm of radius at 1 m/s: a lap in pi seconds.
    QTest::newRow("circle, at angle 0") << circle << 0.0 << QPointF(2000, 1000);
    QTest::newRow("circle, a quarter lap into the field")
        << circle << Pi / 4 << QPointF(1500, 1500);
    QTest::newRow("circle, half a lap") << circle << Pi / 2 << QPointF(1000, 1000);
    QTest::newRow("circle, three quarters") << circle << 3 * Pi / 4 << QPointF(1500, 500);
    QTest::newRow("circle, a lap") << circle << Pi << QPointF(2000, 1000);
    QTest::newRow("circle at 2 m/s, a quarter lap")
        << movingPath("circle:1500,1000,500", 2000) << Pi / 8 << QPointF(1500, 1500);
    QTest::newRow("circle, before the start") << circle << -1.0 << QPointF(2000, 1000);

    const MovingPath line = movingPath("line:500,800,2500,800");
    QTest::newRow("line, at the start") << line << 0.0 << QPointF(500, 800);
    QTest::newRow("line, on the way") << line << 0.5 << QPointF(1000, 800);
    QTest::newRow("line, at the far end") << line << 2.0 << QPointF(2500, 800);
    QTest::newRow("line, on the way back") << line << 2.5 << QPointF(2000, 800);
    QTest::newRow("line, back at the start") << line << 4.0 << QPointF(500, 800);
    QTest::newRow("line, the second lap") << line << 4.5 << QPointF(1000, 800);
    QTest::newRow("line at 0.5 m/s")
        << movingPath("line:500,800,2500,800", 500) << 0.5 << QPointF(750, 800);
    QTest::newRow("line, slanting") << movingPath("line:0,0,300,400") << 0.25 << QPointF(150, 200);
    QTest::newRow("line, before the start") << line << -0.5 << QPointF(500, 800);

    const MovingPath jump = movingPath("jump:1000,1000,2000,1500,0.5");
    QTest::newRow("jump, at the start") << jump << 0.0 << QPointF(1000, 1000);
    QTest::newRow("jump, just before jumping") << jump << 0.499 << QPointF(1000, 1000);
    QTest::newRow("jump, jumped") << jump << 0.5 << QPointF(2000, 1500);
    QTest::newRow("jump, back") << jump << 1.0 << QPointF(1000, 1000);
    QTest::newRow("jump, the speed plays no part")
        << movingPath("jump:1000,1000,2000,1500,0.5", 100) << 0.75 << QPointF(2000, 1500);
    QTest::newRow("jump, before the start") << jump << -0.75 << QPointF(1000, 1000);
}

void TestBeacons::pathPoint()
{
    QFETCH(MovingPath, path);
    QFETCH(double, seconds);
    QFETCH(QPointF, point);
    const QPointF at = beacons::pathPoint(path, seconds);
    const QString shown = QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
    QVERIFY2(std::abs(at.x() - point.x()) < 1e-6, qPrintable(shown));
    QVERIFY2(std::abs(at.y() - point.y()) < 1e-6, qPrintable(shown));
}

void TestBeacons::movingPathParsed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<MovingPath>("path");

    const auto accepted = [](const char *name, const char *text, const MovingPath &path) {
        QTest::newRow(name) << QString::fromLatin1(text) << true << path;
    };
    accepted("circle", "circle:1500,1000,500",
             {MovingPath::Shape::Circle, {1500, 1000}, {}, 500, 0, DefaultPathSpeedMmS});
    accepted("line", "line:-100,800.5,2500,800",
             {MovingPath::Shape::Line, {-100, 800.5}, {2500, 800}, 0, 0, DefaultPathSpeedMmS});
    accepted("jump", "jump:1000,1000,2000,1500,0.25",
             {MovingPath::Shape::Jump, {1000, 1000}, {2000, 1500}, 0, 0.25, DefaultPathSpeedMmS});
    accepted("blanks around numbers", "circle: 1500 , 1000,500 ",
             {MovingPath::Shape::Circle, {1500, 1000}, {}, 500, 0, DefaultPathSpeedMmS});

    const auto rejected = [](const char *name, const char *text) {
        QTest::newRow(name) << QString::fromLatin1(text) << false << MovingPath();
    };
    rejected("empty", "");
    rejected("shape alone", "circle");
    rejected("no numbers", "line:");
    rejected("circle: two numbers", "circle:1500,1000");
    rejected("circle: no radius", "circle:1500,1000,0");
    rejected("circle: negative radius", "circle:1500,1000,-500");
    rejected("circle: not finite", "circle:1500,nan,500");
    rejected("line: three numbers", "line:1,2,3");
    rejected("line: one point twice", "line:500,800,500,800");
    rejected("jump: no seconds", "jump:1000,1000,2000,1500");
    rejected("jump: no time at a point", "jump:1000,1000,2000,1500,0");
    rejected("jump: negative seconds", "jump:1000,1000,2000,1500,-1");
    rejected("jump: one point twice", "jump:1000,1000,1000,1000,1");
    rejected("decimal comma", "circle:1500,1000,500,5");
    rejected("unknown shape", "spiral:1500,1000,500");
    rejected("capitals", "Circle:1500,1000,500");
}

void TestBeacons::movingPathParsed()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(MovingPath, path);
    const ParsedPath parsed = parseMovingPath(text);
    QCOMPARE(parsed.path.has_value(), accepted);
    if (!accepted) {
        QVERIFY(!parsed.error.isEmpty());
        return;
    }
    QCOMPARE(int(parsed.path->shape), int(path.shape));
    QCOMPARE(parsed.path->first, path.first);
    QCOMPARE(parsed.path->second, path.second);
    QCOMPARE(parsed.path->radiusMm, path.radiusMm);
    QCOMPARE(parsed.path->jumpSeconds, path.jumpSeconds);
    QCOMPARE(parsed.path->speedMmS, DefaultPathSpeedMmS);
}

void TestBeacons::commands_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<bool>("initialised");
    QTest::addColumn<bool>("sweeping");

    QTest::newRow("fresh") << Side::A << QByteArray() << false << false;
    QTest::newRow("initialised") << Side::A << QByteArray("UUUUU") << true << false;
    QTest::newRow("four U are not enough") << Side::B << QByteArray("UUUU!U") << false << false;
    QTest::newRow("A sweeps") << Side::A << QByteArray("UUUUU>") << true << true;
    QTest::newRow("B sweeps") << Side::B << QByteArray("UUUUU<") << true << true;
    QTest::newRow("A ignores B's start") << Side::A << QByteArray("UUUUU<") << true << false;
    QTest::newRow("B ignores A's start") << Side::B << QByteArray("UUUUU>") << true << false;
    QTest::newRow("stopped") << Side::A << QByteArray("UUUUU>!") << true << false;
    QTest::newRow("initialising stops sweeping")
        << Side::B << QByteArray("<UUUUU") << true << false;
    QTest::newRow("sweeps without initialising") << Side::B << QByteArray("<") << false << true;
}

void TestBeacons::commands()
{
    QFETCH(Side, side);
    QFETCH(QByteArray, commands);
    QFETCH(bool, initialised);
    QFETCH(bool, sweeping);
    VirtualBeacon &beacon = m_beacons->beacon(side);
    Line line(beacon.devicePath());
    QVERIFY(line.opened());

    line.send(commands + "?");
    const QByteArray reply = sweeping ? MiddleAngle + End : End;
    QTRY_COMPARE(line.incoming(), reply);
    QCOMPARE(beacon.received(), commands + "?");
    QCOMPARE(beacon.sent(), reply);
    QCOMPARE(beacon.initialised(), initialised);
    QCOMPARE(beacon.sweeping(), sweeping);
}

void TestBeacons::bothBeaconsSeeTheTarget()
{
    const FieldPoint target{0.25, 0.5};
    m_beacons->setTarget(target);
    Line lineA(m_beacons->a().devicePath());
    Line lineB(m_beacons->b().devicePath());
    lineA.send("UUUUU>?");
    lineB.send("UUUUU<?");
    QTRY_COMPARE(lineA.incoming(), char(angleByteFor(Side::A, target)) + End);
    QTRY_COMPARE(lineB.incoming(), char(angleByteFor(Side::B, target)) + End);
    QVERIFY(lineA.incoming() != lineB.incoming());
}

void TestBeacons::answersWhileTheCallerBlocks()
{
    Line line(m_beacons->a().devicePath());
    line.send("?");
    // No event loop runs on this thread until the reply is in.
    while (line.port().bytesAvailable() < 1)
        QVERIFY(line.port().waitForReadyRead(30000));
    QCOMPARE(line.port().readAll(), End);
}

void TestBeacons::faultyReplies_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray sweep("UUUUU>");
    QTest::newRow("no answer") << Fault::NoAnswer << sweep << QByteArray();
    QTest::newRow("no end marker") << Fault::NoEndMarker << sweep << QByteArray(1, MiddleAngle);
    QTest::newRow("no end marker, not sweeping")
        << Fault::NoEndMarker << QByteArray() << QByteArray();
    QTest::newRow("extra angles") << Fault::ExtraAngles << sweep
                                  << QByteArray("\x61") + MiddleAngle + End;
    QTest::newRow("extra angles, not sweeping") << Fault::ExtraAngles << QByteArray() << End;
    QTest::newRow("after the end marker")
        << Fault::AfterEnd << sweep << MiddleAngle + End + QByteArray("\x65");
    QTest::newRow("burst") << Fault::Burst << sweep << burstBytes(300) + MiddleAngle + End;
    QTest::newRow("burst, not sweeping") << Fault::Burst << QByteArray() << burstBytes(300) + End;
}

void TestBeacons::faultyReplies()
{
    QFETCH(Fault, fault);
    QFETCH(QByteArray, commands);
    QFETCH(QByteArray, reply);
    VirtualBeacon &beacon = m_beacons->a();
    beacon.setBurstCount(300);
    Line line(beacon.devicePath());
    line.send(commands);
    QTRY_COMPARE(beacon.received(), commands);

    beacon.setFault(fault);
    line.send("?");
    QTRY_COMPARE(beacon.received(), commands + "?");
    // A sound reply after the faulty one shows where the faulty one ended.
    beacon.setFault(Fault::None);
    line.send("?");
    const QByteArray sound = beacon.sweeping() ? MiddleAngle + End : End;
    QTRY_COMPARE(line.incoming(), reply + sound);
}

void TestBeacons::delayedReplies_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("atLeastMs");
    QTest::newRow("reply delay") << Fault::None << 300 << 300;
    QTest::newRow("late") << Fault::Late << DefaultReplyDelayMs << LateReplyMs;
}

void TestBeacons::delayedReplies()
{
    QFETCH(Fault, fault);
    QFETCH(int, delay);
    QFETCH(int, atLeastMs);
    VirtualBeacon &beacon = m_beacons->b();
    beacon.setFault(fault);
    beacon.setReplyDelay(delay);
    Line line(beacon.devicePath());
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    line.send("?");
    QTRY_COMPARE_WITH_TIMEOUT(line.incoming(), End, 30000);
    QVERIFY2(sinceRequest.elapsed() >= atLeastMs,
             qPrintable(QString::number(sinceRequest.elapsed())));
}

void TestBeacons::closingTheLine_data()
{
    QTest::addColumn<bool>("onRequest");
    QTest::newRow("on demand") << false;
    QTest::newRow("fault on request") << true;
}

void TestBeacons::closingTheLine()
{
    QFETCH(bool, onRequest);
    VirtualBeacon &beacon = m_beacons->a();
    Line line(beacon.devicePath());
    QSignalSpy errors(&line.port(), &QSerialPort::errorOccurred);
    if (onRequest) {
        beacon.setFault(Fault::CloseLine);
        line.send("?");
    } else {
        beacon.closeLine();
    }
    QTRY_VERIFY(!beacon.lineOpen());
    // The tool's side of the cable notices: its reads fail.
    QTRY_VERIFY(!errors.isEmpty());
    line.port().close();
    QVERIFY(beacon.sent().isEmpty());
    // The device is gone for good: the other beacon's line is untouched.
    QVERIFY(m_beacons->b().lineOpen());
}

void TestBeacons::randomFaults_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::newRow("seed 1") << quint64(1);
    QTest::newRow("seed 20240917") << quint64(20240917);
    QTest::newRow("largest seed") << ~quint64(0);
}

void TestBeacons::randomFaults()
{
    QFETCH(quint64, seed);
    const int requests = FaultSchedule::RoundReadings;
    const std::vector<AppliedFault> expected = scheduledFaults(seed, 0, requests);
    // Two beacons given the same seed show the same faults on the same requests.
    for (const Side side : {Side::A, Side::B}) {
        VirtualBeacon &beacon = m_beacons->beacon(side);
        beacon.setReplugDelay(0);
        beacon.setRandomFaults(seed, 0);
        requestWithRandomFaults(beacon, requests);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(beacon.appliedFaults() == expected);
    }

    // Every kind within the bounded run, each after a few sound requests.
    std::set<Fault> kinds;
    int previous = 0;
    for (const AppliedFault &applied : expected) {
        kinds.insert(applied.fault);
        const int sound = applied.request - previous - 1;
        QVERIFY2(sound >= FaultSchedule::MinSoundReadings &&
                     sound <= FaultSchedule::MaxSoundReadings,
                 qPrintable(QString::number(applied.request)));
        previous = applied.request;
    }
    QCOMPARE(kinds.size(), RandomFaultKinds.size());
    // The other stream of the seed, beacon B's in the program, goes its own way.
    QVERIFY(!(scheduledFaults(seed, 1, requests) == expected));
}

void TestBeacons::noisyReplies_data()
{
    QTest::addColumn<FieldPoint>("target");
    QTest::addColumn<int>("steps");
    // Whether the target's angle lies far enough from both ends for every
    // offset to show.
    QTest::addColumn<bool>("free");

    QTest::newRow("no noise") << Middle << 0 << true;
    QTest::newRow("one step") << Middle << 1 << true;
    QTest::newRow("three steps") << Middle << 3 << true;
    QTest::newRow("held at the largest angle") << FieldPoint{-1, 0.01} << 3 << false;
    QTest::newRow("held at zero") << FieldPoint{0.5, -0.5} << 2 << false;
}

void TestBeacons::noisyReplies()
{
    QFETCH(FieldPoint, target);
    QFETCH(int, steps);
    QFETCH(bool, free);
    constexpr int Readings = 40;
    constexpr quint64 Seed = 11;

    VirtualBeacon &beacon = m_beacons->a();
    beacon.setTarget(target);
    beacon.setReplyDelay(0);
    beacon.setNoise(steps, Seed, 2);
    Line line(beacon.devicePath());
    QVERIFY(line.opened());
    line.send("UUUUU>" + QByteArray(Readings, '?'));
    QTRY_COMPARE(line.incoming().size(), 2 * Readings);

    const int exact = angleByteFor(Side::A, target);
    AngleNoise replay(steps, Seed, 2);
    std::set<int> offsets;
    for (int i = 0; i < Readings; ++i) {
        const int angle = quint8(line.incoming()[2 * i]);
        QCOMPARE(line.incoming()[2 * i + 1], End[0]);
        QVERIFY2(angle != 0xFF, qPrintable(QString::number(i)));
        QVERIFY2(std::abs(angle - exact) <= steps, qPrintable(QString::number(angle)));
        // The same seed gives the same noise.
        QCOMPARE(angle, int(beacons::shiftedAngle(quint8(exact), replay.next())));
        offsets.insert(angle - exact);
    }
    if (free) {
        // Every offset turns up over a few dozen readings, the extremes too.
        QCOMPARE(int(offsets.size()), 2 * steps + 1);
    }
}

void TestBeacons::repliesOnTable_data()
{
    // Unset: no setTable(), the nominal table.
    QTest::addColumn<bool>("laid");
    QTest::addColumn<TableLayout>("table");
    // In millimetres, else in field units.
    QTest::addColumn<bool>("millimetres");
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<int>("angleA");
    QTest::addColumn<int>("angleB");

    QTest::newRow("displaced and turned") << true << TableLayout{{500, 0, 2.4}, {2500, 0, -3}}
                                          << true << QPointF(1500, 1000) << 102 << 97;
    QTest::newRow("millimetres on the nominal table")
        << false << TableLayout{} << true << QPointF(1000, 1000) << 100 << 59;
    QTest::newRow("field units of 3000 mm") << true << TableLayout{{0, 0, 2.6}, {3000, 0, -0.6}}
                                            << false << QPointF(0.5, 0.5) << 103 << 99;
    // A field unit is Bx - Ax, from the table's corner: 1,1 is 1000,1000.
    QTest::newRow("field units of 1000 mm")
        << true << TableLayout{{1000, 0, 0}, {2000, 0, 0}} << false << QPointF(1, 1) << 200 << 100;
}

void TestBeacons::repliesOnTable()
{
    QFETCH(bool, laid);
    QFETCH(TableLayout, table);
    QFETCH(bool, millimetres);
    QFETCH(QPointF, target);
    QFETCH(int, angleA);
    QFETCH(int, angleB);
    if (laid)
        m_beacons->setTable(table);
    if (millimetres)
        m_beacons->setTargetMm(target);
    else
        m_beacons->setTarget({target.x(), target.y()});

    Line a(m_beacons->a().devicePath());
    Line b(m_beacons->b().devicePath());
    QVERIFY(a.opened() && b.opened());
    a.send("UUUUU>?");
    b.send("UUUUU<?");
    QTRY_COMPARE(a.incoming(), char(angleA) + End);
    QTRY_COMPARE(b.incoming(), char(angleB) + End);
}

void TestBeacons::lagReply_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<double>("lagMs");
    QTest::newRow("A, no lag") << Side::A << 0.0;
    QTest::newRow("A, 400 ms") << Side::A << 400.0;
    QTest::newRow("B, 250.5 ms") << Side::B << 250.5;
}

void TestBeacons::lagReply()
{
    QFETCH(Side, side);
    QFETCH(double, lagMs);
    // Along x at 1 m/s, a second into the first of its six-second legs: both
    // bearings turn one way only while the reply is awaited.
    const MovingPath path = movingPath("line:0,1000,6000,1000");
    const MonotonicTime start = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    VirtualBeacon &beacon = m_beacons->beacon(side);
    beacon.setPath(path, start);
    beacon.setReplyDelay(0);
    beacon.setLag(lagMs);
    Line line(beacon.devicePath());
    QVERIFY(line.opened());
    const QByteArray sweep = side == Side::A ? "UUUUU>" : "UUUUU<";
    line.send(sweep);
    QTRY_COMPARE(beacon.received(), sweep);

    const MonotonicTime asked = std::chrono::steady_clock::now();
    line.send("?");
    QTRY_COMPARE(line.incoming().size(), 2);
    const MonotonicTime answered = std::chrono::steady_clock::now();
    QCOMPARE(line.incoming()[1], End[0]);
    const int angle = quint8(line.incoming()[0]);

    // The reply went out between the two: its angle is the bearing of a point
    // the target passed lagMs before some moment in between.
    const double from = secondsBetween(start, asked) - lagMs / 1000;
    const double to = secondsBetween(start, answered) - lagMs / 1000;
    const TablePose pose = nominalTable().pose(side);
    int lowest = LargestAngle;
    int highest = 0;
    for (double seconds = from;; seconds = std::min(seconds + 0.0001, to)) {
        const int seen = angleByteFor(side, pose, beacons::pathPoint(path, seconds));
        lowest = std::min(lowest, seen);
        highest = std::max(highest, seen);
        if (seconds >= to)
            break;
    }
    QVERIFY2(angle >= lowest && angle <= highest,
             qPrintable(QStringLiteral("%1 outside %2..%3").arg(angle).arg(lowest).arg(highest)));
}

void TestBeacons::bearingScatter_data()
{
    QTest::addColumn<double>("sdDegrees");
    QTest::newRow("none") << 0.0;
    QTest::newRow("a quarter of a degree") << 0.25;
    QTest::newRow("half a degree") << 0.5;
    QTest::newRow("two degrees") << 2.0;
}

void TestBeacons::bearingScatter()
{
    QFETCH(double, sdDegrees);
    constexpr int Readings = 400;
    constexpr quint64 Seed = 5;
    VirtualBeacon &beacon = m_beacons->a();
    beacon.setReplyDelay(0);
    beacon.setAngleNoise(sdDegrees, Seed, 4);
    Line line(beacon.devicePath());
    QVERIFY(line.opened());
    line.send("UUUUU>" + QByteArray(Readings, '?'));
    QTRY_COMPARE(line.incoming().size(), 2 * Readings);

    // The middle of the field lies at 100 steps exactly.
    GaussianAngleNoise replay(sdDegrees, Seed, 4);
    double sum = 0.0;
    double squares = 0.0;
    for (int i = 0; i < Readings; ++i) {
        const int angle = quint8(line.incoming()[2 * i]);
        QCOMPARE(line.incoming()[2 * i + 1], End[0]);
        // The scatter comes before the rounding, drawn in the order of the requests.
        QCOMPARE(angle, int(angleByteFor(Side::A, Middle, replay.nextSteps())));
        sum += angle - 100;
        squares += (angle - 100) * (angle - 100);
    }
    const double mean = sum / Readings;
    const double spread = std::sqrt(squares / Readings);
    const double expected = sdDegrees > 0 ? roundedSpread(sdDegrees * 800 / 360) : 0.0;
    const QString shown =
        QStringLiteral("mean %1, spread %2 steps, expected %3").arg(mean).arg(spread).arg(expected);
    // Degrees, not radians nor steps: the spread of the bytes is the one
    // this standard deviation gives, rounding included.
    QVERIFY2(std::abs(spread - expected) <= 0.15 * expected, qPrintable(shown));
    QVERIFY2(std::abs(mean) <= 0.1 + 3 * expected / std::sqrt(double(Readings)), qPrintable(shown));
}

void TestBeacons::outlierReplies_data()
{
    QTest::addColumn<double>("fraction");
    QTest::newRow("none") << 0.0;
    QTest::newRow("a fifth") << 0.2;
    QTest::newRow("every reply") << 1.0;
}

void TestBeacons::outlierReplies()
{
    QFETCH(double, fraction);
    constexpr int Readings = 200;
    constexpr quint64 Seed = 9;
    VirtualBeacon &beacon = m_beacons->a();
    beacon.setReplyDelay(0);
    beacon.setOutliers(fraction, Seed, 6);
    Line line(beacon.devicePath());
    QVERIFY(line.opened());
    line.send("UUUUU>" + QByteArray(Readings, '?'));
    QTRY_COMPARE(line.incoming().size(), 2 * Readings);

    OutlierDraws replay(fraction, Seed, 6);
    std::set<int> values;
    int strays = 0;
    for (int i = 0; i < Readings; ++i) {
        const int angle = quint8(line.incoming()[2 * i]);
        // The end marker still ends every reply, and is never an angle.
        QCOMPARE(line.incoming()[2 * i + 1], End[0]);
        QVERIFY(angle != 0xFF);
        const std::optional<quint8> outlier = replay.next();
        QCOMPARE(angle, outlier ? int(*outlier) : int(MiddleAngle));
        values.insert(angle);
        strays += angle != MiddleAngle ? 1 : 0;
    }
    const double share = double(strays) / Readings;
    QVERIFY2(std::abs(share - fraction) <= 0.1, qPrintable(QString::number(share)));
    // Random bytes, not one wrong angle over and over.
    if (fraction == 1.0)
        QVERIFY2(values.size() >= Readings / 4, qPrintable(QString::number(values.size())));
}

void TestBeacons::program_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("replyA");
    QTest::addColumn<QByteArray>("replyB");
    // How the line after the two devices starts; empty: no such line.
    QTest::addColumn<QByteArray>("seedLine");

    QTest::newRow("fixed target") << QStringList{"--path", "fixed", "--target", "0.25,0.5"} << 0
                                  << char(angleByteFor(Side::A, {0.25, 0.5})) + End
                                  << char(angleByteFor(Side::B, {0.25, 0.5})) + End << QByteArray();
    QTest::newRow("fault on B") << QStringList{"--path",     "fixed", "--fault", "no-end",
                                               "--fault-on", "B",     "--delay", "1"}
                                << 0 << MiddleAngle + End << QByteArray(1, MiddleAngle)
                                << QByteArray();
    // Random faults start with sound replies.
    QTest::newRow("random faults, seed given")
        << QStringList{"--path", "fixed", "--fault", "random", "--seed", "7"} << 0
        << MiddleAngle + End << MiddleAngle + End << QByteArray("seed 7\n");
    QTest::newRow("random faults, seed from the clock")
        << QStringList{"--path", "fixed", "--fault", "random"} << 0 << MiddleAngle + End
        << MiddleAngle + End << QByteArray("seed ");
    QTest::newRow("unknown fault")
        << QStringList{"--fault", "smoke"} << 2 << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("bad target") << QStringList{"--target", "near"} << 2 << QByteArray()
                                << QByteArray() << QByteArray();
    QTest::newRow("seed without random faults")
        << QStringList{"--seed", "7"} << 2 << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("bad seed") << QStringList{"--fault", "random", "--seed", "x"} << 2
                              << QByteArray() << QByteArray() << QByteArray();
    // The first reply of each beacon, as AngleNoise draws it from the seed.
    const auto noisy = [](int steps, quint64 seed, quint64 stream) {
        return char(
            beacons::shiftedAngle(quint8(MiddleAngle), AngleNoise(steps, seed, stream).next()));
    };
    QTest::newRow("noise, seed given")
        << QStringList{"--path", "fixed", "--noise", "5", "--seed", "7"} << 0
        << noisy(5, 7, 2) + End << noisy(5, 7, 3) + End << QByteArray("seed 7\n");
    QTest::newRow("noise 0: exact angles, no seed")
        << QStringList{"--path", "fixed", "--noise", "0"} << 0 << MiddleAngle + End
        << MiddleAngle + End << QByteArray();
    QTest::newRow("no noise, seed given")
        << QStringList{"--path", "fixed", "--noise", "0", "--seed", "7"} << 0 << MiddleAngle + End
        << MiddleAngle + End << QByteArray();
    QTest::newRow("negative noise")
        << QStringList{"--noise", "-1"} << 2 << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("noise past the largest angle")
        << QStringList{"--noise", "255"} << 2 << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("noise not a number")
        << QStringList{"--noise", "un"} << 2 << QByteArray() << QByteArray() << QByteArray();

    // The target in millimetres fixes it, the loop being the default path.
    QTest::newRow("beacons on the table")
        << QStringList{"--beacon-a", "500,0",      "--offset-a", "2.4",         "--beacon-b",
                       "2500,0",     "--offset-b", "-3",         "--target-mm", "1500,1000"}
        << 0 << QByteArray("\x66\xFF") << QByteArray("\x61\xFF") << QByteArray();
    QTest::newRow("target-mm with --path fixed")
        << QStringList{"--path", "fixed", "--target-mm", "1000,1000"} << 0 << QByteArray("\x64\xFF")
        << QByteArray("\x3B\xFF") << QByteArray();
    QTest::newRow("offsets alone: field units of 3000 mm")
        << QStringList{"--path", "fixed", "--offset-a", "2.6", "--offset-b", "-0.6"} << 0
        << QByteArray("\x67\xFF") << QByteArray("\x63\xFF") << QByteArray();
    QTest::newRow("field units of 1000 mm")
        << QStringList{"--path",     "fixed",  "--beacon-a", "1000,0",
                       "--beacon-b", "2000,0", "--target",   "1,1"}
        << 0 << QByteArray("\xC8\xFF") << QByteArray("\x64\xFF") << QByteArray();
    // The noise scatters the reading the offset gives.
    QTest::newRow("noise on the table")
        << QStringList{"--path", "fixed", "--offset-a", "2.4", "--noise", "5", "--seed", "7"} << 0
        << char(beacons::shiftedAngle(102, AngleNoise(5, 7, 2).next())) + End
        << noisy(5, 7, 3) + End << QByteArray("seed 7\n");
    const auto rejected = [](const char *name, const QStringList &options) {
        QTest::newRow(name) << options << 2 << QByteArray() << QByteArray() << QByteArray();
    };
    rejected("beacon A: one number", {"--beacon-a", "1"});
    rejected("beacon B: three numbers", {"--beacon-b", "1,2,3"});
    rejected("beacon A: not numbers", {"--beacon-a", "a,b"});
    rejected("beacon B: not finite", {"--beacon-b", "3000,inf"});
    rejected("B not further along than A", {"--beacon-a", "3000,0"});
    rejected("offset not a number", {"--offset-a", "x"});
    rejected("offset not finite", {"--offset-b", "nan"});
    rejected("offset with a decimal comma", {"--offset-a", "2,4"});
    rejected("target-mm: one number", {"--target-mm", "5"});
    rejected("target-mm not finite", {"--target-mm", "-inf,0"});
    rejected("target-mm on the loop", {"--path", "loop", "--target-mm", "1,2"});
    rejected("target-mm and target", {"--target", "0.1,0.2", "--target-mm", "1,2"});
    rejected("target not finite", {"--path", "fixed", "--target", "nan,1"});

    // A jump of a thousand seconds stands at its first point all the while.
    QTest::newRow("jump path") << QStringList{"--path", "jump:1000,1000,2000,1000,1000"} << 0
                               << QByteArray("\x64\xFF") << QByteArray("\x3B\xFF") << QByteArray();
    // The time less a minute falls before the start, where the line starts:
    // had the lags been left out, A would see the target past 90 degrees.
    QTest::newRow("lags: where the line started")
        << QStringList{"--path", "line:0,1000,6000,1000", "--lag-a", "60000", "--lag-b", "60000.5"}
        << 0 << QByteArray("\xC8\xFF") << QByteArray("\x29\xFF") << QByteArray();
    QTest::newRow("circle: its start at angle 0")
        << QStringList{"--path",    "circle:1000,1000,1000",
                       "--speed",   "2.5",
                       "--lag-a",   "60000",
                       "--lag-b",   "60000",
                       "--delay-b", "0"}
        << 0 << QByteArray("\x3B\xFF") << QByteArray("\x64\xFF") << QByteArray();
    const auto scattered = [](double sdDegrees, quint64 seed, quint64 stream, Side side) {
        return char(
            angleByteFor(side, Middle, GaussianAngleNoise(sdDegrees, seed, stream).nextSteps()));
    };
    QTest::newRow("angle noise, seed given")
        << QStringList{"--path", "fixed", "--angle-noise-deg", "1.5", "--seed", "7"} << 0
        << scattered(1.5, 7, 4, Side::A) + End << scattered(1.5, 7, 5, Side::B) + End
        << QByteArray("seed 7\n");
    const auto outlier = [](quint64 stream) {
        return char(OutlierDraws(1.0, 7, stream).next().value());
    };
    QTest::newRow("outliers, seed given")
        << QStringList{"--path", "fixed", "--outliers", "1", "--seed", "7"} << 0 << outlier(6) + End
        << outlier(7) + End << QByteArray("seed 7\n");
    QTest::newRow("no outliers, seed given")
        << QStringList{"--path", "fixed", "--outliers", "0", "--seed", "7"} << 0
        << MiddleAngle + End << MiddleAngle + End << QByteArray();
    rejected("path unknown", {"--path", "spiral:1500,1000,500"});
    rejected("path: circle without radius", {"--path", "circle:1500,1000"});
    rejected("path: line to its own start", {"--path", "line:500,800,500,800"});
    rejected("target on a circle", {"--path", "circle:1500,1000,500", "--target", "0.5,0.5"});
    rejected("target-mm on a line", {"--path", "line:0,0,1,1", "--target-mm", "1,2"});
    rejected("speed on a fixed target", {"--path", "fixed", "--speed", "1.0"});
    rejected("speed on the loop", {"--speed", "1.0"});
    rejected("speed on a jump", {"--path", "jump:0,0,1,1,2", "--speed", "1.0"});
    rejected("speed 0", {"--path", "circle:1500,1000,500", "--speed", "0"});
    rejected("speed negative", {"--path", "circle:1500,1000,500", "--speed", "-1"});
    rejected("speed with a decimal comma", {"--path", "circle:1500,1000,500", "--speed", "1,5"});
    rejected("lag negative", {"--lag-a", "-1"});
    rejected("lag not a number", {"--lag-b", "x"});
    rejected("lag not finite", {"--lag-b", "inf"});
    rejected("lag beyond an hour", {"--lag-a", "3600001"});
    rejected("speed beyond bounds", {"--path", "circle:1500,1000,500", "--speed", "1e300"});
    rejected("delay of B negative", {"--delay-b", "-3"});
    rejected("delay of B not a number", {"--delay-b", "soon"});
    rejected("angle noise negative", {"--angle-noise-deg", "-0.1"});
    rejected("angle noise not a number", {"--angle-noise-deg", "x"});
    rejected("outliers above 1", {"--outliers", "1.5"});
    rejected("outliers negative", {"--outliers", "-0.1"});
    rejected("seed without anything random", {"--path", "fixed", "--seed", "7"});
}

void TestBeacons::program()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, replyA);
    QFETCH(QByteArray, replyB);
    QFETCH(QByteArray, seedLine);
    QTemporaryDir config;
    QVERIFY(config.isValid());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(RunProgramVariable), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(),
                  options + QStringList{"--config", config.path()});
    QVERIFY(program.waitForStarted());
    if (exitCode != 0) {
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), exitCode);
        QVERIFY(!program.readAllStandardError().isEmpty());
        return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(program.peek(4096).count('\n') >= 2, 30000);
    const QByteArray lineA = program.readLine().trimmed();
    const QByteArray lineB = program.readLine().trimmed();
    QVERIFY2(lineA.startsWith("A /dev/"), lineA.constData());
    QVERIFY2(lineB.startsWith("B /dev/"), lineB.constData());
    const QString deviceA = QString::fromLocal8Bit(lineA.mid(2));
    const QString deviceB = QString::fromLocal8Bit(lineB.mid(2));
    if (!seedLine.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 30000);
        const QByteArray line = program.readLine();
        QVERIFY2(line.startsWith(seedLine), line.constData());
        bool number = false;
        line.mid(5).trimmed().toULongLong(&number);
        QVERIFY2(number, line.constData());
    }

    QSettings settings(config.filePath(QStringLiteral("QV/Orvela.conf")), QSettings::IniFormat);
    QCOMPARE(settings.value("ports/COM7").toString(), deviceA);
    QCOMPARE(settings.value("ports/COM8").toString(), deviceB);
    QCOMPARE(settings.value("parms/BeaconAComPort").toString(), QStringLiteral("7"));
    QCOMPARE(settings.value("parms/BeaconBComPort").toString(), QStringLiteral("8"));

    Line a(deviceA);
    Line b(deviceB);
    QVERIFY(a.opened() && b.opened());
    a.send("UUUUU>?");
    b.send("UUUUU<?");
    QTRY_COMPARE(a.incoming(), replyA);
    QTRY_COMPARE(b.incoming(), replyB);

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestBeacons::replyDelayOfB()
{
    constexpr int DelayBMs = 1000;
    BeaconProgram program(
        {"--path", "fixed", "--delay", "0", "--delay-b", QString::number(DelayBMs)});
    program.readDevices();
    if (QTest::currentTestFailed())
        return;
    Line a(program.deviceA());
    Line b(program.deviceB());
    QVERIFY(a.opened() && b.opened());
    a.send("UUUUU>");
    b.send("UUUUU<");

    QElapsedTimer sinceRequests;
    sinceRequests.start();
    a.send("?");
    b.send("?");
    QTRY_COMPARE(a.incoming(), MiddleAngle + End);
    // B answers on its own delay, A on --delay's: A's reply came first.
    QVERIFY(b.incoming().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(b.incoming(), MiddleAngle + End, 30000);
    QVERIFY2(sinceRequests.elapsed() >= DelayBMs,
             qPrintable(QString::number(sinceRequests.elapsed())));
    QCOMPARE(program.stop(), 0);
}

void TestBeacons::truthFile_data()
{
    QTest::addColumn<QStringList>("options");
    // Where the target is, in time from the program's start.
    QTest::addColumn<MovingPath>("path");

    QTest::newRow("circle") << QStringList{"--path", "circle:1500,1000,500", "--speed", "1.5"}
                            << movingPath("circle:1500,1000,500", 1500);
    QTest::newRow("line") << QStringList{"--path", "line:500,800,2500,800"}
                          << movingPath("line:500,800,2500,800");
    QTest::newRow("jump") << QStringList{"--path", "jump:1000,1000,2000,1500,0.2"}
                          << movingPath("jump:1000,1000,2000,1500,0.2");
    QTest::newRow("fixed in millimetres")
        << QStringList{"--path", "fixed", "--target-mm", "750,1500"} << standingAt({750, 1500});
    // A field unit of 1000 mm, from the table's corner.
    QTest::newRow("field units laid on the table")
        << QStringList{"--path",     "fixed",  "--target",   "0.5,0.5",
                       "--beacon-a", "1000,0", "--beacon-b", "2000,0"}
        << standingAt({500, 500});
}

void TestBeacons::truthFile()
{
    QFETCH(QStringList, options);
    QFETCH(MovingPath, path);
    constexpr int Lines = 60;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("truth.csv"));

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    BeaconProgram program(options + QStringList{"--truth", file});
    program.readDevices();
    if (QTest::currentTestFailed())
        return;
    // Read while the program runs and writes, as a reader following the file does.
    QString why;
    QTRY_VERIFY_WITH_TIMEOUT(readTruth(file, why).value_or(std::vector<TruthLine>()).size() >=
                                 std::size_t(Lines),
                             30000);
    QCOMPARE(program.stop(), 0);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const std::optional<std::vector<TruthLine>> truth = readTruth(file, why);
    QVERIFY2(truth, qPrintable(why));

    // The program's start, on the wall clock, lies between `before` and the
    // first line; a line holds the target where the path has it at its own
    // time from that start, to the milliseconds the times are written in.
    const qint64 first = truth->front().epochMs;
    QVERIFY(first >= before);
    qint64 previous = first;
    for (const TruthLine &line : *truth) {
        const QString shown = QStringLiteral("%1,%2,%3")
                                  .arg(line.epochMs)
                                  .arg(line.pointMm.x())
                                  .arg(line.pointMm.y());
        QVERIFY2(line.epochMs >= previous && line.epochMs <= after, qPrintable(shown));
        previous = line.epochMs;
        // The slack covers the milliseconds cut off and the two clocks
        // being read one after the other.
        const double earliest = (line.epochMs - first - 20) / 1000.0;
        const double latest = (line.epochMs - before + 20) / 1000.0;
        double nearest = std::numeric_limits<double>::max();
        for (double seconds = earliest;; seconds = std::min(seconds + 0.0001, latest)) {
            const QPointF gap = beacons::pathPoint(path, seconds) - line.pointMm;
            nearest = std::min(nearest, std::hypot(gap.x(), gap.y()));
            if (seconds >= latest)
                break;
        }
        QVERIFY2(nearest < 0.5, qPrintable(shown));
    }
}

void TestBeacons::truthFileRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("missing directory") << int(BadPath::MissingDirectory);
    QTest::newRow("a directory") << int(BadPath::Directory);
    QTest::newRow("under a regular file") << int(BadPath::FileAsDirectory);
    // Opened, but no byte goes in.
    QTest::newRow("full device") << -1;
}

void TestBeacons::truthFileRefused()
{
    QFETCH(int, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = kind < 0 ? QStringLiteral("/dev/full")
                                  : makeBadPath(BadPath(kind), dir.path(), QStringLiteral("t.csv"));
    QVERIFY(!file.isEmpty());
    BeaconProgram program({"--path", "fixed", "--truth", file});
    QProcess &process = program.process();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    // No devices: a script sees the refusal alone.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(errors.startsWith(QStringLiteral("orvela-beacons: cannot write the truth file ") +
                               file + QStringLiteral(": ")),
             qPrintable(errors));
}

void TestBeacons::targetCommand_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("millimetres");
    QTest::addColumn<QPointF>("point");
    // The acknowledgement the program prints.
    QTest::addColumn<QString>("echo");

    const auto accepted = [](const char *name, const QString &line, bool millimetres, QPointF point,
                             const QString &echo) {
        QTest::newRow(name) << line << true << millimetres << point << echo;
    };
    accepted("field units", "target 0.25,0.5", false, {0.25, 0.5}, "target 0.25,0.5");
    accepted("millimetres", "target-mm 500,500", true, {500, 500}, "target-mm 500,500");
    accepted("blanks around", "  target-mm\t1200 , 900 \r", true, {1200, 900},
             "target-mm 1200,900");
    accepted("signs and exponents", "target-mm -20.5,1e3", true, {-20.5, 1000},
             "target-mm -20.5,1000");
    // The echo reads back as the very number taken.
    accepted("echo exact", "target 0.1,0.30000000000000004", false, {0.1, 0.30000000000000004},
             "target 0.1,0.30000000000000004");

    const auto rejected = [](const char *name, const QString &line) {
        QTest::newRow(name) << line << false << false << QPointF() << QString();
    };
    rejected("empty", "");
    rejected("blank", " \t");
    rejected("target alone", "target");
    rejected("target-mm alone", "target-mm ");
    rejected("one number", "target 1");
    rejected("three numbers", "target-mm 1,2,3");
    rejected("a coordinate missing", "target ,2");
    rejected("not numbers", "target a,b");
    rejected("not finite", "target-mm inf,0");
    rejected("not a number", "target nan,1");
    rejected("no blank after the word", "target-mm500,500");
    rejected("words after the point", "target 1,2 now");
    rejected("unknown word", "move 1,2");
    rejected("capitals", "Target 1,2");
}

void TestBeacons::targetCommand()
{
    QFETCH(QString, line);
    QFETCH(bool, accepted);
    QFETCH(bool, millimetres);
    QFETCH(QPointF, point);
    QFETCH(QString, echo);
    const ParsedTargetCommand parsed = parseTargetCommand(line);
    QCOMPARE(parsed.command.has_value(), accepted);
    if (!accepted) {
        QVERIFY(!parsed.error.isEmpty());
        return;
    }
    QCOMPARE(parsed.command->millimetres, millimetres);
    QCOMPARE(parsed.command->point, point);
    QCOMPARE(commandText(*parsed.command), echo);
    const ParsedTargetCommand again = parseTargetCommand(echo);
    // Read back to the bit, not merely close.
    QVERIFY(again.command);
    QVERIFY(again.command->point.x() == parsed.command->point.x());
    QVERIFY(again.command->point.y() == parsed.command->point.y());
}

void TestBeacons::commandLines_data()
{
    // What standard input gives, read by read.
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<bool>("ended");
    // Each line, "(too long)" for one dropped.
    QTest::addColumn<QByteArrayList>("lines");

    const QByteArray longest(CommandLines::MaxLineBytes, 'x');
    QTest::newRow("two lines in one read") << QByteArrayList{"target 1,2\ntarget-mm 3,4\n"} << false
                                           << QByteArrayList{"target 1,2", "target-mm 3,4"};
    QTest::newRow("a line across reads")
        << QByteArrayList{"targ", "et 1,", "2\n"} << false << QByteArrayList{"target 1,2"};
    QTest::newRow("an unfinished line waits")
        << QByteArrayList{"target 1,2\ntarget-mm"} << false << QByteArrayList{"target 1,2"};
    QTest::newRow("the last line at the end")
        << QByteArrayList{"target 1,2\ntarget-mm", " 3,4"} << true
        << QByteArrayList{"target 1,2", "target-mm 3,4"};
    QTest::newRow("nothing after the last newline")
        << QByteArrayList{"target 1,2\n"} << true << QByteArrayList{"target 1,2"};
    QTest::newRow("empty lines") << QByteArrayList{"\n\n"} << false << QByteArrayList{"", ""};
    QTest::newRow("carriage return left to the parser")
        << QByteArrayList{"target 1,2\r\n"} << false << QByteArrayList{"target 1,2\r"};
    QTest::newRow("the longest line")
        << QByteArrayList{longest + '\n'} << false << QByteArrayList{longest};
    QTest::newRow("too long, then a sound line")
        << QByteArrayList{longest + "y\ntarget 1,2\n"} << false
        << QByteArrayList{"(too long)", "target 1,2"};
    // The rest of a dropped line is no line of its own.
    QTest::newRow("too long across reads") << QByteArrayList{longest, "yy", "zz\ntarget", " 1,2\n"}
                                           << false << QByteArrayList{"(too long)", "target 1,2"};
    QTest::newRow("too long at the end")
        << QByteArrayList{longest, "y"} << true << QByteArrayList{"(too long)"};
}

void TestBeacons::commandLines()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(bool, ended);
    QFETCH(QByteArrayList, lines);
    const auto shown = [](const CommandLines::Line &line) {
        return line.tooLong ? QByteArray("(too long)") : line.text;
    };
    CommandLines splitter;
    QByteArrayList taken;
    for (const QByteArray &bytes : reads)
        for (const CommandLines::Line &line : splitter.feed(bytes))
            taken << shown(line);
    if (ended) {
        if (const std::optional<CommandLines::Line> last = splitter.finish())
            taken << shown(*last);
        QVERIFY(!splitter.finish());
    }
    QCOMPARE(taken, lines);
}

void TestBeacons::targetFromStandardInput_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    // Whether standard input ends after `input`.
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QByteArrayList>("acknowledgements");
    QTest::addColumn<QByteArray>("replyA");
    QTest::addColumn<QByteArray>("replyB");
    // What standard error holds at the end.
    QTest::addColumn<QByteArray>("complaint");

    const QStringList fixed{"--path", "fixed"};
    const auto field = [](Side side, FieldPoint target) {
        return char(angleByteFor(side, target)) + End;
    };
    const auto table = [](Side side, QPointF targetMm) {
        return char(angleByteFor(side, nominalTable().pose(side), targetMm)) + End;
    };
    QTest::newRow("millimetres") << fixed << QByteArray("target-mm 750,1500\n") << false
                                 << QByteArrayList{"target-mm 750,1500"}
                                 << table(Side::A, {750, 1500}) << table(Side::B, {750, 1500})
                                 << QByteArray();
    // A survey's points on beacons that stand off their places, turned.
    const beacons::TableLayout displaced{{-40, -40, 2}, {3040, -40, -3}};
    QTest::newRow("millimetres, beacons displaced and turned")
        << fixed + QStringList{"--beacon-a", "-40,-40", "--beacon-b", "3040,-40",
                               "--offset-a", "2",       "--offset-b", "-3"}
        << QByteArray("target-mm 1250,750\n") << false << QByteArrayList{"target-mm 1250,750"}
        << char(angleByteFor(Side::A, displaced.a, QPointF(1250, 750))) + End
        << char(angleByteFor(Side::B, displaced.b, QPointF(1250, 750))) + End << QByteArray();
    QTest::newRow("field units end the loop")
        << QStringList() << QByteArray("target 0.25,0.5\n") << false
        << QByteArrayList{"target 0.25,0.5"} << field(Side::A, {0.25, 0.5})
        << field(Side::B, {0.25, 0.5}) << QByteArray();
    QTest::newRow("field units laid on the table")
        << fixed + QStringList{"--beacon-a", "1000,0", "--beacon-b", "2000,0"}
        << QByteArray("target 1,1\n") << false << QByteArrayList{"target 1,1"}
        << QByteArray("\xC8\xFF") << QByteArray("\x64\xFF") << QByteArray();
    QTest::newRow("the later command stands")
        << fixed << QByteArray("target 0.1,0.9\r\ntarget-mm 750,1500\r\n") << false
        << QByteArrayList{"target 0.1,0.9", "target-mm 750,1500"} << table(Side::A, {750, 1500})
        << table(Side::B, {750, 1500}) << QByteArray();
    // Nothing is printed back for the bad line: the first line printed is the good one's.
    QTest::newRow("a bad line ignored")
        << fixed << QByteArray("target 1\n\ntarget-mm 750,1500\n") << false
        << QByteArrayList{"target-mm 750,1500"} << table(Side::A, {750, 1500})
        << table(Side::B, {750, 1500}) << QByteArray("ignored \"target 1\"");
    QTest::newRow("last line at the end of the input")
        << fixed << QByteArray("target-mm 750,1500") << true << QByteArrayList{"target-mm 750,1500"}
        << table(Side::A, {750, 1500}) << table(Side::B, {750, 1500}) << QByteArray();
}

void TestBeacons::targetFromStandardInput()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(bool, ended);
    QFETCH(QByteArrayList, acknowledgements);
    QFETCH(QByteArray, replyA);
    QFETCH(QByteArray, replyB);
    QFETCH(QByteArray, complaint);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(RunProgramVariable), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), options);
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(program.peek(4096).count('\n') >= 2, 30000);
    const QByteArray lineA = program.readLine().trimmed();
    const QByteArray lineB = program.readLine().trimmed();
    QVERIFY2(lineA.startsWith("A /dev/"), lineA.constData());
    QVERIFY2(lineB.startsWith("B /dev/"), lineB.constData());

    // The same devices before and after: the tool keeps its lines open.
    Line a(QString::fromLocal8Bit(lineA.mid(2)));
    Line b(QString::fromLocal8Bit(lineB.mid(2)));
    QVERIFY(a.opened() && b.opened());
    a.send("UUUUU>?");
    b.send("UUUUU<?");
    QTRY_COMPARE(a.incoming().size(), 2);
    QTRY_COMPARE(b.incoming().size(), 2);
    const QByteArray beforeA = a.incoming();
    const QByteArray beforeB = b.incoming();
    // Else the replies below would not show the target moved.
    QVERIFY(beforeA != replyA || beforeB != replyB);

    program.write(input);
    if (ended)
        program.closeWriteChannel();
    for (const QByteArray &acknowledgement : acknowledgements) {
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 30000);
        QCOMPARE(program.readLine().trimmed(), acknowledgement);
    }
    a.send("?");
    b.send("?");
    QTRY_COMPARE(a.incoming(), beforeA + replyA);
    QTRY_COMPARE(b.incoming(), beforeB + replyB);

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QByteArray errors = program.readAllStandardError();
    if (complaint.isEmpty())
        QCOMPARE(errors, QByteArray());
    else
        QVERIFY2(errors.contains(complaint), errors.constData());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(RunProgramVariable))
        return runBeaconProgram(argc, argv);
    QCoreApplication app(argc, argv);
    TestBeacons test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_beacons.moc"
