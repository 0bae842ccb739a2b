// SPDX-License-Identifier: MIT
// The tracker of a moving target, against angle streams worked out here
// from the table's geometry with a known truth: beacons 3 m apart, angles of
// 0,45° steps with 0,1° of noise from a fixed seed, one reading every 50 ms
// and the two replies some 25 ms apart. Then the stage that tracks what the
// reading feed publishes, and the tracker's settings in a real settings file.
#include "base/errors.h"
#include "base/guard.h"
#include "positioning/readingfeed.h"
#include "positioning/tableposes.h"
#include "settings/RzRegIniFile.h"
#include "settings/trackingsetting.h"
#include "support/testenv.h"
#include "tracking/trackedreading.h"
#include "tracking/tracker.h"
#include "tracking/trackingstage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int BaselineMm = 3000;
constexpr qint64 TenthsPerSecond = 10000;
constexpr qint64 PeriodTenths = 500;
// 0,1° of the beacon's own noise, in steps of 0,45°.
constexpr double AngleNoiseSdSteps = 0.1 / 0.45;

// Beacons a few centimetres outside the table's corners, each turned on its
// axis by a few steps: what a calibration finds on a real table.
const TTablePoses Displaced{{-40.0, -40.0, 2.0}, {3040.0, -40.0, -3.0}};

// Where the target is at each moment, in seconds from the stream's start.
struct Motion
{
    enum Kind { Still, Line, Circle } kind = Still;
    QPointF start{1500.0, 1000.0};
    // Along a line: its velocity in mm/s. Round a circle: its centre, and
    // the speed along it, anticlockwise as the table's axes go.
    QPointF velocity;
    QPointF centre;
    double radiusMm = 0.0;
    double speedMmS = 0.0;
    // From this moment on the target stands this far from where it would.
    double jumpAtS = -1.0;
    QPointF jump;

    QPointF at(double seconds) const
    {
        QPointF place = start;
        if (kind == Line) {
            place = start + velocity * seconds;
        } else if (kind == Circle) {
            const double turned = speedMmS * seconds / radiusMm;
            place = centre + radiusMm * QPointF(std::cos(turned), std::sin(turned));
        }
        return jumpAtS >= 0.0 && seconds >= jumpAtS ? place + jump : place;
    }
};

Motion still(QPointF at)
{
    Motion motion;
    motion.start = at;
    return motion;
}

Motion line(QPointF from, QPointF velocity)
{
    Motion motion;
    motion.kind = Motion::Line;
    motion.start = from;
    motion.velocity = velocity;
    return motion;
}

Motion circle(QPointF centre, double radiusMm, double speedMmS)
{
    Motion motion;
    motion.kind = Motion::Circle;
    motion.centre = centre;
    motion.radiusMm = radiusMm;
    motion.speedMmS = speedMmS;
    return motion;
}

// How the beacons read the target.
struct Stream
{
    Motion motion;
    TTablePoses poses = nominalPoses(BaselineMm);
    double seconds = 6.0;
    // How long before its reply each beacon's sweep met the target.
    double lagMsA = 0.0;
    double lagMsB = 0.0;
    // Without it, B's end marker never comes: its readings end at the
    // deadline, 45 ms after the request.
    bool endMarkerB = true;
    // Over [silentFromS, silentToS) the silent beacons send nothing.
    bool silentA = false;
    bool silentB = false;
    double silentFromS = -1.0;
    double silentToS = -1.0;
    quint32 seed = 20261217;
};

double seconds(qint64 tenths)
{
    return double(tenths) / double(TenthsPerSecond);
}

// One normal draw, by Box and Muller: the same numbers on every platform.
double normal(QRandomGenerator &random)
{
    const double u = 1.0 - random.generateDouble(); // in (0, 1]
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * Pi * random.generateDouble());
}

// The byte a beacon at `pose` sends for the target at `point`: its true
// bearing, its offset and its noise, rounded to a whole step.
quint8 angleByte(BeaconSide side, const TBeaconPose &pose, QPointF point, QRandomGenerator &random)
{
    const double steps =
        *bearingSteps(side, pose, point) + pose.offsetSteps + AngleNoiseSdSteps * normal(random);
    return quint8(std::clamp(std::lround(steps), 0L, 254L));
}

QList<TReading> readingsOf(const Stream &stream)
{
    QRandomGenerator random(stream.seed);
    QList<TReading> readings;
    for (qint64 started = 0; seconds(started) < stream.seconds; started += PeriodTenths) {
        TReading reading;
        reading.startedTenths = started;
        // Each beacon answers some 25 ms after the other, with the angle at
        // which its sweep last met the target, its lag before the reply.
        const double replyMsA = 8.0 + 4.0 * random.generateDouble();
        const double replyMsB = replyMsA + 23.0 + 4.0 * random.generateDouble();
        const auto metAt = [&](double ms) { return stream.motion.at(seconds(started) + ms / 1e3); };
        const quint8 byteA =
            angleByte(BeaconSide::A, stream.poses.a, metAt(replyMsA - stream.lagMsA), random);
        const quint8 byteB =
            angleByte(BeaconSide::B, stream.poses.b, metAt(replyMsB - stream.lagMsB), random);
        const bool silent =
            seconds(started) >= stream.silentFromS && seconds(started) < stream.silentToS;
        if (!(silent && stream.silentA)) {
            reading.angleA = byteA;
            reading.replyMsA = replyMsA;
        }
        if (!(silent && stream.silentB)) {
            reading.angleB = byteB;
            if (stream.endMarkerB)
                reading.replyMsB = replyMsB;
        }
        const bool whole = reading.replyMsA && reading.replyMsB;
        reading.end = whole ? TReadingEnd::Replies : TReadingEnd::Deadline;
        reading.endedTenths =
            started + (whole ? qint64(std::ceil(*reading.replyMsB * 10.0)) + 2 : 450);
        readings.append(reading);
    }
    return readings;
}

QList<TTrackStep> track(TTracker &tracker, const QList<TReading> &readings,
                        const TTablePoses &poses)
{
    QList<TTrackStep> steps;
    for (const TReading &reading : readings)
        steps.append(tracker.update(reading, poses));
    return steps;
}

double errorMm(const TTrackEstimate &estimate, const Motion &motion)
{
    const QPointF off = estimate.positionMm - motion.at(seconds(estimate.atTenths));
    return std::hypot(off.x(), off.y());
}

// The root mean square of the estimate's error against the truth at the
// estimate's own moment, over the readings that started from `fromS` on.
double filteredRms(const QList<TTrackStep> &steps, const QList<TReading> &readings,
                   const Motion &motion, double fromS)
{
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < steps.size(); ++i) {
        if (seconds(readings[i].startedTenths) < fromS || !steps[i].estimate)
            continue;
        sum += std::pow(errorMm(*steps[i].estimate, motion), 2);
        ++count;
    }
    return count > 0 ? std::sqrt(sum / count) : qInf();
}

// The same for the plain triangulation of each reading, against the truth
// halfway between the two replies: what the field shows without the tracker.
double rawRms(const QList<TReading> &readings, const Motion &motion, const TTablePoses &poses,
              double fromS)
{
    double sum = 0.0;
    int count = 0;
    for (const TReading &reading : readings) {
        if (seconds(reading.startedTenths) < fromS || !reading.angleA || !reading.angleB)
            continue;
        const std::optional<QPointF> fix = positionOnTable(*reading.angleA, *reading.angleB, poses);
        if (!fix)
            continue;
        const double middleMs =
            (reading.replyMsA.value_or(45.0) + reading.replyMsB.value_or(45.0)) / 2.0;
        const QPointF off = *fix - motion.at(seconds(reading.startedTenths) + middleMs / 1e3);
        sum += off.x() * off.x() + off.y() * off.y();
        ++count;
    }
    return count > 0 ? std::sqrt(sum / count) : qInf();
}

// The mean over the readings from `fromS` on of the estimate's squared error
// weighed by its own covariance: about 2, the position's two dimensions,
// where the covariance tells the truth about the error, far more where the
// filter thinks itself surer than it is.
double meanNormalisedError(const QList<TTrackStep> &steps, const QList<TReading> &readings,
                           const Motion &motion, double fromS)
{
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < steps.size(); ++i) {
        if (seconds(readings[i].startedTenths) < fromS || !steps[i].estimate)
            continue;
        const TTrackEstimate &e = *steps[i].estimate;
        const QPointF off = e.positionMm - motion.at(seconds(e.atTenths));
        const double det = e.covXX * e.covYY - e.covXY * e.covXY;
        sum += (off.x() * off.x() * e.covYY - 2.0 * off.x() * off.y() * e.covXY +
                off.y() * off.y() * e.covXX) /
               det;
        ++count;
    }
    return count > 0 ? sum / count : qInf();
}

int anglesOf(const QList<TReading> &readings)
{
    int count = 0;
    for (const TReading &reading : readings)
        count += int(reading.angleA.has_value()) + int(reading.angleB.has_value());
    return count;
}

int restartsIn(const QList<TTrackStep> &steps)
{
    return int(std::count_if(steps.begin(), steps.end(),
                             [](const TTrackStep &step) { return step.restarted; }));
}

bool finiteEstimate(const TTrackEstimate &estimate)
{
    for (double value : {estimate.positionMm.x(), estimate.positionMm.y(), estimate.velocityMmS.x(),
                         estimate.velocityMmS.y(), estimate.covXX, estimate.covXY, estimate.covYY})
        if (!std::isfinite(value))
            return false;
    return true;
}

// A byte the beacon could send, but far from the one it should.
quint8 wildByte(quint8 truth, QRandomGenerator &random)
{
    for (;;) {
        const auto byte = quint8(random.bounded(255));
        if (std::abs(int(byte) - int(truth)) >= 10)
            return byte;
    }
}

// Where the beacons stand for the stage: a calibration or the nominal places,
// or a store that cannot say.
class FixedTable : public TTableSource
{
public:
    std::optional<TTablePoses> calibrated;
    bool unreadable = false;

    std::optional<TTablePoses> calibratedPoses() override
    {
        if (unreadable)
            throw EStoreError(QStringLiteral("Étalonnage illisible"));
        return calibrated;
    }
    int distanceMm() override { return BaselineMm; }
};

// What the guard showed the operator.
QStringList reported;
void report(const QString &message)
{
    reported.append(message);
}

} // namespace

Q_DECLARE_METATYPE(Motion)
Q_DECLARE_METATYPE(TTablePoses)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(TTrackedReading)

class TestTracker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void follows_data();
    void follows();
    void heading_data();
    void heading();
    void rejectsWildAngles();
    void restartsAfterJump_data();
    void restartsAfterJump();
    void silence_data();
    void silence();
    void lag_data();
    void lag();

    void stageFollowsTheFeed();
    void stageUsesThePosesInForce_data();
    void stageUsesThePosesInForce();

    void storedSettings_data();
    void storedSettings();
    void newSettings_data();
    void newSettings();
    void switchingKeepsTheRest();

private:
    QString settingsFile() const { return m_home + QStringLiteral("/QV/Orvela.conf"); }
    void writeSettings(const QByteArray &content);

    QString m_home;
    int m_filesWritten = 0;
};

void TestTracker::initTestCase()
{
    m_home = useTemporaryConfigHome();
}

// ----------------------------------------------------------- the tracker

void TestTracker::follows_data()
{
    QTest::addColumn<Motion>("motion");
    QTest::addColumn<TTablePoses>("poses");
    QTest::addColumn<double>("agility");
    QTest::addColumn<bool>("endMarkerB");
    // The filtered error's limit, in mm, or as a share of the raw one.
    QTest::addColumn<double>("limitMm");
    QTest::addColumn<double>("limitOfRaw");

    const TTablePoses nominal = nominalPoses(BaselineMm);
    const QPointF middle(1500.0, 1000.0);
    QTest::newRow("still, middle") << still(middle) << nominal << 1.0 << true << qInf() << 1.15;
    QTest::newRow("still, near A")
        << still(QPointF(400.0, 300.0)) << nominal << 1.0 << true << qInf() << 1.15;
    QTest::newRow("still, far corner")
        << still(QPointF(2700.0, 1900.0)) << nominal << 1.0 << true << qInf() << 1.15;
    QTest::newRow("line, 1 m/s") << line(QPointF(500.0, 600.0), QPointF(380.0, 150.0) * 2.5)
                                 << nominal << 1.0 << true << 12.0 << qInf();
    // Round the circle the target turns at 3,3 and 7,5 m/s²: a white
    // acceleration lets the velocity wander, where a turn turns it steadily
    // one way, so the agility is set well above the turn's own.
    QTest::newRow("circle of 600 mm, 1 m/s")
        << circle(middle, 300.0, 1000.0) << nominal << 7.0 << true << 12.0 << qInf();
    QTest::newRow("circle of 600 mm, 1,5 m/s")
        << circle(middle, 300.0, 1500.0) << nominal << 10.0 << true << 15.0 << qInf();
    QTest::newRow("circle, displaced beacons")
        << circle(middle, 300.0, 1000.0) << Displaced << 7.0 << true << 12.0 << qInf();
    QTest::newRow("circle, B's end marker lost")
        << circle(middle, 300.0, 1000.0) << nominal << 7.0 << false << 15.0 << qInf();
}

void TestTracker::follows()
{
    QFETCH(Motion, motion);
    QFETCH(TTablePoses, poses);
    QFETCH(double, agility);
    QFETCH(bool, endMarkerB);
    QFETCH(double, limitMm);
    QFETCH(double, limitOfRaw);

    Stream stream;
    stream.motion = motion;
    stream.poses = poses;
    stream.seconds = motion.kind == Motion::Line ? 1.9 : 6.0;
    stream.endMarkerB = endMarkerB;
    const QList<TReading> readings = readingsOf(stream);
    TTracker tracker({agility, 0.0, 0.0});
    const QList<TTrackStep> steps = track(tracker, readings, poses);

    // The first reading starts the filter, which is no restart, and a clean
    // stream never needs one.
    QVERIFY(steps.first().estimate);
    QVERIFY(!steps.first().restarted);
    QCOMPARE(restartsIn(steps), 0);
    for (const TTrackStep &step : steps)
        QVERIFY(step.estimate);
    // The gate passes the angles the noise gives, but for a rare one.
    QVERIFY2(tracker.rejectedTotal() <= 1 + anglesOf(readings) / 100,
             qPrintable(QString::number(tracker.rejectedTotal())));

    const double settledS = 0.5;
    const double filtered = filteredRms(steps, readings, motion, settledS);
    const double raw = rawRms(readings, motion, poses, settledS);
    const double normalised = meanNormalisedError(steps, readings, motion, settledS);
    qInfo("RMS error: filtered %.1f mm, raw %.1f mm; %d angles rejected; mean normalised error "
          "%.2f",
          filtered, raw, tracker.rejectedTotal(), normalised);
    QVERIFY2(filtered <= limitMm, qPrintable(QString::number(filtered)));
    QVERIFY2(filtered <= limitOfRaw * raw, qPrintable(QString::number(filtered / raw)));
    // The covariance handed on with each position is no boast.
    QVERIFY2(normalised <= 6.0, qPrintable(QString::number(normalised)));
}

void TestTracker::heading_data()
{
    QTest::addColumn<QPointF>("velocity");
    QTest::addColumn<double>("speed");
    QTest::addColumn<std::optional<double>>("heading");

    QTest::newRow("still") << QPointF() << 0.0 << std::optional<double>();
    QTest::newRow("just too slow") << QPointF(0.0, -199.9) << 199.9 << std::optional<double>();
    QTest::newRow("along +x at the threshold")
        << QPointF(200.0, 0.0) << 200.0 << std::optional<double>(0.0);
    QTest::newRow("into the field") << QPointF(0.0, 500.0) << 500.0 << std::optional<double>(90.0);
    QTest::newRow("along -x") << QPointF(-1000.0, 0.0) << 1000.0 << std::optional<double>(180.0);
    QTest::newRow("towards the beacons' edge")
        << QPointF(0.0, -300.0) << 300.0 << std::optional<double>(270.0);
    // A hair below +x is a hair short of a full turn, which rounds to it.
    QTest::newRow("a hair below +x")
        << QPointF(1000.0, -1e-20) << 1000.0 << std::optional<double>(0.0);
    QTest::newRow("3-4-5") << QPointF(-300.0, -400.0) << 500.0
                           << std::optional<double>(180.0 + std::atan2(4.0, 3.0) * 180.0 / Pi);
}

void TestTracker::heading()
{
    QFETCH(QPointF, velocity);
    QFETCH(double, speed);
    QFETCH(std::optional<double>, heading);

    TTrackEstimate estimate;
    estimate.velocityMmS = velocity;
    QCOMPARE(estimate.speedMmS(), speed);
    const std::optional<double> found = estimate.headingDeg();
    QCOMPARE(found.has_value(), heading.has_value());
    if (found) {
        QVERIFY2(*found >= 0.0 && *found < 360.0, qPrintable(QString::number(*found, 'g', 17)));
        QVERIFY2(std::abs(*found - *heading) < 1e-6, qPrintable(QString::number(*found)));
    }
}

void TestTracker::rejectsWildAngles()
{
    Stream stream;
    stream.motion = circle(QPointF(1500.0, 1000.0), 300.0, 1000.0);
    QList<TReading> readings = readingsOf(stream);
    // One wild byte now and then, from either beacon.
    QRandomGenerator random(7);
    const QList<int> wildA{30, 71, 100};
    const QList<int> wildB{45, 85};
    for (int i : wildA)
        readings[i].angleA = wildByte(*readings[i].angleA, random);
    for (int i : wildB)
        readings[i].angleB = wildByte(*readings[i].angleB, random);

    TTracker tracker({7.0, 0.0, 0.0});
    int counted = 0;
    for (int i = 0; i < readings.size(); ++i) {
        // A copy of the tracker follows on its own from here.
        TTracker twin = tracker;
        const TTrackStep step = tracker.update(readings[i], stream.poses);
        counted += step.rejectedNow;
        QCOMPARE(tracker.rejectedTotal(), counted);
        QVERIFY(!step.restarted);
        if (!wildA.contains(i) && !wildB.contains(i))
            continue;
        QVERIFY2(step.rejectedNow >= 1, qPrintable(QString::number(i)));
        // The wild angle moved nothing: the estimate is the one the reading
        // gives without it.
        TReading without = readings[i];
        if (wildA.contains(i))
            without.angleA.reset();
        else
            without.angleB.reset();
        const TTrackStep plain = twin.update(without, stream.poses);
        QVERIFY(step.estimate && plain.estimate);
        QCOMPARE(step.estimate->atTenths, plain.estimate->atTenths);
        QCOMPARE(step.estimate->positionMm, plain.estimate->positionMm);
        QCOMPARE(step.estimate->velocityMmS, plain.estimate->velocityMmS);
        QCOMPARE(step.estimate->covXX, plain.estimate->covXX);
        QCOMPARE(step.estimate->covXY, plain.estimate->covXY);
        QCOMPARE(step.estimate->covYY, plain.estimate->covYY);
        QCOMPARE(twin.rejectedTotal(), counted - step.rejectedNow);
    }
    QVERIFY(counted >= wildA.size() + wildB.size());
    QVERIFY(counted <= wildA.size() + wildB.size() + 1 + anglesOf(readings) / 100);

    // A reset forgets the count with the target.
    tracker.reset();
    QCOMPARE(tracker.rejectedTotal(), 0);
    QVERIFY(!tracker.estimate());
    const TTrackStep first = tracker.update(readings.first(), stream.poses);
    QVERIFY(first.estimate);
    QVERIFY(!first.restarted);
}

void TestTracker::restartsAfterJump_data()
{
    QTest::addColumn<Motion>("motion");

    Motion across = still(QPointF(1200.0, 900.0));
    across.jump = QPointF(500.0, 0.0);
    QTest::newRow("500 mm along the edge") << across;
    Motion deeper = still(QPointF(1500.0, 600.0));
    deeper.jump = QPointF(0.0, 500.0);
    QTest::newRow("500 mm into the field") << deeper;
    Motion moving = line(QPointF(800.0, 700.0), QPointF(400.0, 0.0));
    moving.jump = QPointF(-600.0, 800.0);
    QTest::newRow("a metre, moving") << moving;
}

void TestTracker::restartsAfterJump()
{
    QFETCH(Motion, motion);
    const double jumpAtS = 2.0;
    motion.jumpAtS = jumpAtS;

    Stream stream;
    stream.motion = motion;
    stream.seconds = 3.5;
    const QList<TReading> readings = readingsOf(stream);
    TTracker tracker;
    const QList<TTrackStep> steps = track(tracker, readings, stream.poses);

    std::optional<double> restartS;
    for (int i = 0; i < steps.size(); ++i) {
        const double startedS = seconds(readings[i].startedTenths);
        if (steps[i].restarted) {
            QVERIFY2(!restartS, "restarted twice");
            restartS = startedS;
        }
        QVERIFY(steps[i].estimate);
        if (startedS >= jumpAtS + 0.25)
            QVERIFY2(errorMm(*steps[i].estimate, motion) <= 30.0,
                     qPrintable(QStringLiteral("%1 mm at %2 s")
                                    .arg(errorMm(*steps[i].estimate, motion))
                                    .arg(startedS)));
    }
    QVERIFY(restartS);
    QVERIFY2(*restartS >= jumpAtS && *restartS < jumpAtS + 0.25,
             qPrintable(QString::number(*restartS)));
    qInfo("restarted %.0f ms after the jump", (*restartS - jumpAtS) * 1e3);
}

void TestTracker::silence_data()
{
    QTest::addColumn<bool>("silentA");
    QTest::addColumn<bool>("silentB");
    QTest::addColumn<double>("durationS");
    // The estimate dropped for want of angles, and the filter started again
    // once both come back.
    QTest::addColumn<bool>("lost");
    QTest::addColumn<bool>("restarts");

    QTest::newRow("B silent for 0,8 s") << false << true << 0.8 << false << false;
    QTest::newRow("A silent for 0,8 s") << true << false << 0.8 << false << false;
    // So long that the next triangulation says more than the prediction.
    QTest::newRow("B silent for 3 s") << false << true << 3.0 << false << true;
    QTest::newRow("both silent for 0,5 s") << true << true << 0.5 << false << false;
    QTest::newRow("both silent for 1,5 s") << true << true << 1.5 << true << true;
}

void TestTracker::silence()
{
    QFETCH(bool, silentA);
    QFETCH(bool, silentB);
    QFETCH(double, durationS);
    QFETCH(bool, lost);
    QFETCH(bool, restarts);

    Stream stream;
    stream.motion = line(QPointF(700.0, 800.0), QPointF(300.0, 100.0));
    stream.silentA = silentA;
    stream.silentB = silentB;
    stream.silentFromS = 1.5;
    stream.silentToS = stream.silentFromS + durationS;
    stream.seconds = stream.silentToS + 1.0;
    const QList<TReading> readings = readingsOf(stream);
    TTracker tracker;

    double lastHeardS = 0.0;
    std::optional<TTrackEstimate> atStart;
    std::optional<TTrackEstimate> atEnd;
    for (const TReading &reading : readings) {
        const TTrackStep step = tracker.update(reading, stream.poses);
        const double startedS = seconds(reading.startedTenths);
        const bool silent = startedS >= stream.silentFromS && startedS < stream.silentToS;
        if (!silent) {
            QVERIFY(step.estimate);
            QCOMPARE(step.restarted, restarts && startedS >= stream.silentToS &&
                                         startedS < stream.silentToS + 0.01);
            if (startedS >= stream.silentToS + 0.25)
                QVERIFY2(errorMm(*step.estimate, stream.motion) <= 30.0,
                         qPrintable(QStringLiteral("%1 mm at %2 s")
                                        .arg(errorMm(*step.estimate, stream.motion))
                                        .arg(startedS)));
            lastHeardS = startedS;
            continue;
        }
        // Nothing heard for a second and the target is lost; until then the
        // estimate goes on.
        QVERIFY(!step.restarted);
        const double unheardS = silentA && silentB ? startedS - lastHeardS : 0.0;
        if (unheardS > 1.05) {
            QVERIFY(lost);
            QVERIFY(!step.estimate);
        }
        if (unheardS > 0.95)
            continue;
        QVERIFY(step.estimate);
        QVERIFY(finiteEstimate(*step.estimate));
        if (!atStart)
            atStart = step.estimate;
        atEnd = step.estimate;
    }
    QVERIFY(atStart && atEnd);
    if (silentA && silentB) {
        // No angle, no new moment: the estimate stays as the last angle left it.
        QCOMPARE(atEnd->atTenths, atStart->atTenths);
        QCOMPARE(atEnd->positionMm, atStart->positionMm);
        return;
    }
    // One beacon alone leaves the distance along its bearing to the
    // velocity: the position's spread grows.
    const double spreadAtStart = atStart->covXX + atStart->covYY;
    const double spreadAtEnd = atEnd->covXX + atEnd->covYY;
    QVERIFY2(spreadAtEnd > 2.0 * spreadAtStart,
             qPrintable(QStringLiteral("%1 → %2 mm²").arg(spreadAtStart).arg(spreadAtEnd)));
    qInfo("position variance over the silence: %.1f → %.1f mm²", spreadAtStart, spreadAtEnd);
}

void TestTracker::lag_data()
{
    QTest::addColumn<double>("lagMsA");
    QTest::addColumn<double>("lagMsB");
    QTest::addColumn<double>("limitMm");

    QTest::newRow("20 and 35 ms") << 20.0 << 35.0 << 12.0;
    // A's angles are older than B's of the reading before: taken late, at
    // the moment the state has reached. The last A then lies 65 and 105 ms
    // before the estimate's moment, so the estimate knows less.
    QTest::newRow("A alone, 40 ms") << 40.0 << 0.0 << 25.0;
    QTest::newRow("A alone, 80 ms") << 80.0 << 0.0 << 40.0;
}

void TestTracker::lag()
{
    QFETCH(double, lagMsA);
    QFETCH(double, lagMsB);
    QFETCH(double, limitMm);

    Stream stream;
    stream.motion = circle(QPointF(1500.0, 1000.0), 300.0, 1000.0);
    stream.lagMsA = lagMsA;
    stream.lagMsB = lagMsB;
    const QList<TReading> readings = readingsOf(stream);

    TTracker unaware({7.0, 0.0, 0.0});
    TTracker aware({7.0, lagMsA, lagMsB});
    const QList<TTrackStep> steps = track(aware, readings, stream.poses);
    const double without =
        filteredRms(track(unaware, readings, stream.poses), readings, stream.motion, 0.5);
    const double with = filteredRms(steps, readings, stream.motion, 0.5);
    const double normalised = meanNormalisedError(steps, readings, stream.motion, 0.5);
    qInfo("RMS error: %.1f mm with the lags set, %.1f mm without; mean normalised error %.2f", with,
          without, normalised);
    QVERIFY2(with < without, qPrintable(QStringLiteral("%1 ≥ %2").arg(with).arg(without)));
    QVERIFY2(with <= limitMm, qPrintable(QString::number(with)));

    // However late the angles come, the covariance stays one, and tells the
    // truth about the error.
    QCOMPARE(restartsIn(steps), 0);
    for (const TTrackStep &step : steps) {
        QVERIFY(step.estimate);
        QVERIFY(finiteEstimate(*step.estimate));
        const TTrackEstimate &e = *step.estimate;
        QVERIFY(e.covXX > 0.0 && e.covYY > 0.0 && e.covXY * e.covXY < e.covXX * e.covYY);
    }
    QVERIFY2(normalised <= 4.0, qPrintable(QString::number(normalised)));
}

// ------------------------------------------------------------- the stage

void TestTracker::stageFollowsTheFeed()
{
    FixedTable table;
    TReadingFeed feed(table);
    feed.setFieldGeometry(TFieldGeometry{400.0f, QPoint(20, 20)});
    TTrackingStage stage(feed, table);
    QSignalSpy tracked(&stage, &TTrackingStage::tracked);
    const auto last = [&] { return tracked.last().first().value<TTrackedReading>(); };

    Stream stream;
    stream.motion = circle(QPointF(1500.0, 1000.0), 300.0, 1000.0);
    stream.seconds = 1.0;
    const QList<TReading> readings = readingsOf(stream);

    // Off, each reading goes on as the feed placed it.
    feed.publish(readings[0]);
    QCOMPARE(tracked.size(), 1);
    QVERIFY(!last().tracking);
    QVERIFY(!last().step.estimate);
    QVERIFY(last().placed.mm);
    QCOMPARE(last().status(), TTrackStatus::Ok);

    stage.setSettings({7.0, 0.0, 0.0});
    stage.setEnabled(true);
    for (int i = 1; i < 10; ++i)
        feed.publish(readings[i]);
    QCOMPARE(tracked.size(), 10);
    QVERIFY(last().tracking);
    QVERIFY(last().step.estimate);
    // Its first reading started the filter: no restart.
    QCOMPARE(tracked.at(1).first().value<TTrackedReading>().status(), TTrackStatus::Ok);
    const TTrackEstimate before = *last().step.estimate;

    // A stopped reading passes with the estimate as it stands.
    TReading stopped = readings[10];
    stopped.end = TReadingEnd::Stopped;
    stopped.angleB.reset();
    feed.publish(stopped);
    QCOMPARE(tracked.size(), 11);
    QVERIFY(last().tracking);
    QVERIFY(last().step.estimate);
    QCOMPARE(last().step.estimate->atTenths, before.atTenths);
    QCOMPARE(last().step.estimate->positionMm, before.positionMm);
    QCOMPARE(last().step.rejectedNow, 0);
    QCOMPARE(last().status(), TTrackStatus::Timeout);

    // A wild angle is refused and counted.
    const int rejectedBefore = last().rejectedTotal;
    TReading wild = readings[11];
    QRandomGenerator random(11);
    wild.angleB = wildByte(*wild.angleB, random);
    feed.publish(wild);
    QCOMPARE(last().step.rejectedNow, 1);
    QCOMPARE(last().rejectedTotal, rejectedBefore + 1);
    QCOMPARE(last().status(), TTrackStatus::Rejected);

    // Off and on again: from nothing.
    stage.setEnabled(false);
    feed.publish(readings[12]);
    QVERIFY(!last().tracking);
    stage.setEnabled(true);
    feed.publish(readings[13]);
    QVERIFY(last().step.estimate);
    QCOMPARE(last().rejectedTotal, 0);
    QVERIFY(!last().step.restarted);
    QCOMPARE(stage.settings().agilityMps2, 7.0);

    // Poses the store cannot give stop this reading's step, in the guard:
    // the reading goes on with the estimate as it stands.
    const TTrackEstimate held = *last().step.estimate;
    table.unreadable = true;
    reported.clear();
    guard::setErrorReporter(report);
    try {
        feed.publish(readings[14]);
    } catch (const EStoreError &) {
        // The feed's own placing met the store first, and says so.
    }
    guard::setErrorReporter(nullptr);
    table.unreadable = false;
    QCOMPARE(reported, QStringList{QStringLiteral("Étalonnage illisible.")});
    QCOMPARE(tracked.size(), 15);
    QVERIFY(last().tracking);
    QCOMPARE(last().step.estimate->atTenths, held.atTenths);

    // A reset forgets the target: the next reading starts it again.
    stage.reset();
    feed.publish(readings[15]);
    QVERIFY(last().step.estimate);
    QVERIFY(!last().step.restarted);
    QCOMPARE(last().step.estimate->velocityMmS, QPointF());
}

void TestTracker::stageUsesThePosesInForce_data()
{
    QTest::addColumn<bool>("calibrated");

    QTest::newRow("nominal places") << false;
    QTest::newRow("a calibration in force") << true;
}

void TestTracker::stageUsesThePosesInForce()
{
    QFETCH(bool, calibrated);

    FixedTable table;
    if (calibrated)
        table.calibrated = Displaced;
    TReadingFeed feed(table);
    feed.setFieldGeometry(TFieldGeometry{400.0f, QPoint(20, 20)});
    TTrackingStage stage(feed, table);
    stage.setSettings({7.0, 0.0, 0.0});
    stage.setEnabled(true);
    QSignalSpy tracked(&stage, &TTrackingStage::tracked);

    Stream stream;
    stream.motion = circle(QPointF(1500.0, 1000.0), 300.0, 1000.0);
    stream.poses = calibrated ? Displaced : nominalPoses(BaselineMm);
    stream.seconds = 3.0;
    const QList<TReading> readings = readingsOf(stream);
    QList<TTrackStep> steps;
    for (const TReading &reading : readings) {
        feed.publish(reading);
        steps.append(tracked.last().first().value<TTrackedReading>().step);
    }
    QCOMPARE(tracked.size(), readings.size());
    const double filtered = filteredRms(steps, readings, stream.motion, 0.5);
    QVERIFY2(filtered <= 12.0, qPrintable(QString::number(filtered)));
}

// ---------------------------------------------------------- the settings

void TestTracker::writeSettings(const QByteArray &content)
{
    // QSettings sees a change by size and modification time: each file is
    // dated a second after the one before.
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++m_filesWritten),
                             QFileDevice::FileModificationTime));
}

void TestTracker::storedSettings_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("on");
    QTest::addColumn<double>("agility");
    QTest::addColumn<double>("lagA");
    QTest::addColumn<double>("lagB");
    QTest::addColumn<QString>("error");

    const QString unreadable =
        QStringLiteral("Un réglage du suivi enregistré est illisible : il reprend sa valeur par "
                       "défaut.");
    QTest::newRow("never set") << QByteArray() << false << 1.0 << 0.0 << 0.0 << QString();
    QTest::newRow("all set") << QByteArray("On=1\nAgility=2.5\nLagAMs=12.5\nLagBMs=30\n") << true
                             << 2.5 << 12.5 << 30.0 << QString();
    QTest::newRow("at the bounds") << QByteArray("Agility=0.1\nLagAMs=0\nLagBMs=500\n") << false
                                   << 0.1 << 0.0 << 500.0 << QString();
    QTest::newRow("beyond the bounds") << QByteArray("On=1\nAgility=25\nLagAMs=-3\nLagBMs=1e6\n")
                                       << true << 10.0 << 0.0 << 500.0 << QString();
    QTest::newRow("agility too low")
        << QByteArray("Agility=0.01\n") << false << 0.1 << 0.0 << 0.0 << QString();
    QTest::newRow("spaces around")
        << QByteArray("Agility=\" 4.5 \"\n") << false << 4.5 << 0.0 << 0.0 << QString();
    QTest::newRow("a decimal comma")
        << QByteArray("Agility=\"1,5\"\nLagAMs=7\n") << false << 1.0 << 7.0 << 0.0 << unreadable;
    QTest::newRow("not a number") << QByteArray("On=1\nLagBMs=vite\nAgility=2\n") << true << 2.0
                                  << 0.0 << 0.0 << unreadable;
    QTest::newRow("not finite") << QByteArray("LagAMs=inf\nLagBMs=nan\n") << false << 1.0 << 0.0
                                << 0.0 << unreadable;
    QTest::newRow("of another type")
        << QByteArray("Agility=@ByteArray(abcdefgh)\nLagAMs=3\n") << false << 1.0 << 3.0 << 0.0
        << QStringLiteral("Echec à l'obtention des données pour 'Agility'");
}

void TestTracker::storedSettings()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, on);
    QFETCH(double, agility);
    QFETCH(double, lagA);
    QFETCH(double, lagB);
    QFETCH(QString, error);

    writeSettings("[Suivi]\n" + stored);
    TRzRegIniFile store;
    TTrackingSetting setting(store);
    QString raised;
    try {
        setting.values();
    } catch (const EStoreError &e) {
        raised = e.message();
    }
    QCOMPARE(raised, error);
    // Reported once; the defaults stand for what could not be read.
    const TTrackingValues values = setting.values();
    QCOMPARE(values.on, on);
    QCOMPARE(values.agilityMps2, agility);
    QCOMPARE(values.lagMsA, lagA);
    QCOMPARE(values.lagMsB, lagB);
    // Read once: a later change of the file reaches the next start only.
    writeSettings("[Suivi]\nAgility=9\n");
    QCOMPARE(setting.values().agilityMps2, agility);
    QCOMPARE(TTrackingSetting(store).values().agilityMps2, 9.0);
}

void TestTracker::newSettings_data()
{
    QTest::addColumn<double>("agility");
    QTest::addColumn<double>("lagA");
    QTest::addColumn<double>("lagB");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<double>("keptAgility");
    QTest::addColumn<double>("keptLagA");
    QTest::addColumn<double>("keptLagB");

    QTest::newRow("within") << 2.5 << 12.25 << 0.1
                            << QByteArray("Agility=2.5\nLagAMs=12.25\nLagBMs=0.1\n") << 2.5 << 12.25
                            << 0.1;
    QTest::newRow("held to the bounds")
        << 50.0 << -1.0 << 900.0 << QByteArray("Agility=10\nLagAMs=0\nLagBMs=500\n") << 10.0 << 0.0
        << 500.0;
    QTest::newRow("no number") << qQNaN() << 5.0 << qInf()
                               << QByteArray("Agility=1\nLagAMs=5\nLagBMs=500\n") << 1.0 << 5.0
                               << 500.0;
}

void TestTracker::newSettings()
{
    QFETCH(double, agility);
    QFETCH(double, lagA);
    QFETCH(double, lagB);
    QFETCH(QByteArray, written);
    QFETCH(double, keptAgility);
    QFETCH(double, keptLagA);
    QFETCH(double, keptLagB);

    writeSettings("[Terrain]\nShowTrail=1\n");
    TRzRegIniFile store;
    TTrackingSetting setting(store);
    setting.set({true, agility, lagA, lagB});
    QCOMPARE(setting.values().agilityMps2, keptAgility);
    QCOMPARE(setting.values().lagMsA, keptLagA);
    QCOMPARE(setting.values().lagMsB, keptLagB);

    // Decimal text with a dot, whatever the locale, beside the other sections.
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(content.contains("[Suivi]\n" + written.left(written.indexOf('\n') + 1)) &&
                 content.contains(written.mid(written.indexOf('\n') + 1)) &&
                 content.contains("On=1\n") && content.contains("[Terrain]\nShowTrail=1\n"),
             content.constData());

    // A later start reads them back as they were kept.
    const TTrackingValues read = TTrackingSetting(store).values();
    QVERIFY(read.on);
    QCOMPARE(read.agilityMps2, keptAgility);
    QCOMPARE(read.lagMsA, keptLagA);
    QCOMPARE(read.lagMsB, keptLagB);
}

void TestTracker::switchingKeepsTheRest()
{
    writeSettings("[Suivi]\nAgility=4\nLagAMs=x\nLagBMs=20\n");
    TRzRegIniFile store;
    TTrackingSetting setting(store);
    // Switched on before anything read: the stored values stay, and the
    // unreadable one is still reported, once.
    QString raised;
    try {
        setting.setOn(true);
    } catch (const EStoreError &e) {
        raised = e.message();
    }
    QVERIFY(raised.contains(QStringLiteral("illisible")));
    QVERIFY(setting.values().on);
    QCOMPARE(setting.values().agilityMps2, 4.0);
    QCOMPARE(setting.values().lagMsA, 0.0);
    QCOMPARE(setting.values().lagMsB, 20.0);
    setting.setOn(false);

    // The next start finds the unreadable value still there, and the others
    // as they were.
    TTrackingSetting next(store);
    try {
        next.values();
        QFAIL("read");
    } catch (const EStoreError &) {
    }
    QVERIFY(!next.values().on);
    QCOMPARE(next.values().agilityMps2, 4.0);
    QCOMPARE(next.values().lagMsB, 20.0);
}

QTEST_GUILESS_MAIN(TestTracker)
#include "tst_tracker.moc"
