// SPDX-License-Identifier: MIT
// The beacons' poses on the table: where two readings meet, how far noise on
// the readings spreads the position, and the poses fitted to known points.
#include "positioning/calibration.h"
#include "positioning/millimetres.h"
#include "positioning/tableposes.h"

#include <QtTest>

#include <cmath>
#include <random>

using Points = std::vector<QPointF>;
using Position = std::optional<QPointF>;
// Values travel from addColumn to QFETCH through Qt's meta-type system, so the column types it
// does not know by itself are declared here. The declarations have to stay at global scope,
// outside the namespace below.
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(Position)
Q_DECLARE_METATYPE(TTablePoses)
Q_DECLARE_METATYPE(PrecisionBand)

namespace {
constexpr double Pi = 3.14159265358979323846;

// The bearings written out again, as the beacons count them, so that a
// convention turned the wrong way in the code under test shows instead of
// cancelling out between the readings and the fit.
double trueStepsA(const TBeaconPose &a, QPointF point)
{
    // 400 steps make a half turn, so 100 steps are 45 degrees and a byte of 254 is some 114. The
    // angle is counted from the edge towards B: from A at the origin, the point (1500, 1500) gives
    // atan2(1500, 1500) = Pi / 4, hence 100 steps. The beacon's own offset is left out; exactPoint
    // adds it.
    return std::atan2(point.y() - a.yMm, point.x() - a.xMm) * 400.0 / Pi;
}

double trueStepsB(const TBeaconPose &b, QPointF point)
{
    // The x difference is taken the other way round, so B counts from the edge towards A. With B
    // at (3000, 0), the point (1500, 1500) gives 100 steps, as it does from A.
    return std::atan2(point.y() - b.yMm, b.xMm - point.x()) * 400.0 / Pi;
}

// A reading is the bearing plus the beacon's offset. The sign matters: fitRecoversThePoses
// compares the fitted offsets with these directly, so an offset subtracted here would come back
// with the wrong sign.
TCalibrationPoint exactPoint(const TTablePoses &truth, QPointF point)
{
    return {trueStepsA(truth.a, point) + truth.a.offsetSteps,
            trueStepsB(truth.b, point) + truth.b.offsetSteps, point};
}

// Keeps the order of `points`, on which the refusals rely: they name a point by its place in the
// list, counted from 1.
std::vector<TCalibrationPoint> exactPoints(const TTablePoses &truth, const Points &points)
{
    std::vector<TCalibrationPoint> exact;
    for (const QPointF &point : points)
        exact.push_back(exactPoint(truth, point));
    return exact;
}

// The bytes the beacons would send: every angle rounded to the whole step.
std::pair<quint8, quint8> bytesAt(const TTablePoses &truth, QPointF point)
{
    const TCalibrationPoint exact = exactPoint(truth, point);
    // To the nearest step, so each byte is at most half a step from the exact reading.
    const long a = std::lround(exact.stepsA);
    const long b = std::lround(exact.stepsB);
    // Checked on the wide integers, before the narrowing: 256 would become the byte 0 and pass for
    // a reading along the edge.
    Q_ASSERT(a >= 0 && a <= 255 && b >= 0 && b <= 255);
    return {quint8(a), quint8(b)};
}

TTablePoses posesOf(TBeaconPose a, TBeaconPose b)
{
    TTablePoses poses;
    poses.a = a;
    poses.b = b;
    return poses;
}

double distance(QPointF p, QPointF q)
{
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// Beacons 40 mm out of the corners of a 3000 mm table, A turned 2 steps one
// way and B 3 steps the other: enough to put the nominal geometry well off.
const TTablePoses OutOfTheCorners = posesOf({-40.0, -40.0, 2.0}, {3040.0, -40.0, -3.0});
// Five known points over a 3000 x 2000 mm table.
const Points SpreadPoints = {{500, 400}, {2500, 400}, {1500, 1000}, {600, 1700}, {2400, 1700}};
} // namespace

// The code under test is held against figures reached another way: positionMm for the nominal
// poses, the bearings written out above for the fit, and sampled noise for the predicted spread. A
// test with a `_data` function runs once for each row of it.
class TestCalibration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nominalPosesMeetAsTheBytes_data();
    void nominalPosesMeetAsTheBytes();

    void meetsInFrontOfBothBeacons_data();
    void meetsInFrontOfBothBeacons();

    void fitRecoversThePoses_data();
    void fitRecoversThePoses();
    void roundedBytesLandNearTheTruth();
    void refusesWhatThePointsCannotFix_data();
    void refusesWhatThePointsCannotFix();

    void spreadAsNoiseGivesIt_data();
    void spreadAsNoiseGivesIt();
    void precisionBands_data();
    void precisionBands();
};

// Two distances, so that a length fixed at 3000 mm somewhere would show in the second row.
void TestCalibration::nominalPosesMeetAsTheBytes_data()
{
    QTest::addColumn<int>("baseline");
    QTest::newRow("3000 mm") << 3000;
    QTest::newRow("1750 mm") << 1750;
}

// Every pair of bytes, including those where the bearings do not meet: both
// zero, parallel, or parting past a half turn.
void TestCalibration::nominalPosesMeetAsTheBytes()
{
    QFETCH(int, baseline);
    const TTablePoses poses = nominalPoses(baseline);
    // Stops at 254, since 255 is 0xFF, the marker that ends a beacon's answer, and so no angle.
    // That leaves 255 x 255 = 65025 pairs.
    for (int a = 0; a < 255; ++a) {
        for (int b = 0; b < 255; ++b) {
            const std::optional<QPointF> expected = positionMm(quint8(a), quint8(b), baseline);
            const std::optional<QPointF> got = positionOnTable(a, b, poses);
            // Whether there is a position is compared first, so the distance below reads two
            // optionals that both hold one. The failure is worded by hand because a plain
            // comparison would not say which of the pairs went wrong.
            if (expected.has_value() != got.has_value())
                QFAIL(qPrintable(QStringLiteral("bytes %1, %2: %3 position expected")
                                     .arg(a)
                                     .arg(b)
                                     .arg(expected ? "a" : "no")));
            if (expected && distance(*expected, *got) > 1e-6)
                QFAIL(qPrintable(QStringLiteral("bytes %1, %2: (%3, %4) instead of (%5, %6)")
                                     .arg(a)
                                     .arg(b)
                                     .arg(got->x(), 0, 'g', 17)
                                     .arg(got->y(), 0, 'g', 17)
                                     .arg(expected->x(), 0, 'g', 17)
                                     .arg(expected->y(), 0, 'g', 17)));
        }
    }
}

void TestCalibration::meetsInFrontOfBothBeacons_data()
{
    QTest::addColumn<double>("stepsA");
    QTest::addColumn<double>("stepsB");
    QTest::addColumn<Position>("expected");

    // No byte reads below the edge, but a turned beacon or noise on a
    // reading does.
    QTest::newRow("both below the edge") << -100.0 << -100.0 << Position(QPointF(1500, -1500));
    // A looks 4.5 degrees below the edge and B 45 degrees above it. The two lines do cross, where
    // -0.0787 x = 3000 - x, near (3256, -256), but that is on the far side of B from where it
    // looks, so no position may come out.
    QTest::newRow("behind B") << -10.0 << 100.0 << Position();
    // The mirror image of the row above: the lines cross near (-256, -256), behind A.
    QTest::newRow("behind A") << 100.0 << -10.0 << Position();
}

void TestCalibration::meetsInFrontOfBothBeacons()
{
    QFETCH(double, stepsA);
    QFETCH(double, stepsB);
    QFETCH(Position, expected);

    const std::optional<QPointF> got = positionOnTable(stepsA, stepsB, nominalPoses(3000));
    // A mismatch leaves the test here, so `got` holds a position whenever `expected` does.
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected)
        QVERIFY(distance(*got, *expected) < 1e-6);
}

// The fewer the points, the closer the true poses stay to the nominal ones. A point gives one
// angle to each beacon, and a free beacon has three unknowns: x, y and its offset.
void TestCalibration::fitRecoversThePoses_data()
{
    QTest::addColumn<TTablePoses>("truth");
    QTest::addColumn<int>("baseline");
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("toleranceMm");
    QTest::addColumn<double>("toleranceSteps");

    QTest::newRow("five points, beacons out of the corners")
        << OutOfTheCorners << 3000 << SpreadPoints << 0.1 << 0.001;
    QTest::newRow("four points, a shorter table")
        << posesOf({15.0, -25.0, -6.5}, {2480.0, 30.0, 4.25}) << 2500
        << Points{{300, 300}, {2200, 500}, {1250, 1400}, {400, 1300}} << 0.1 << 0.001;
    // Three angles for each beacon's three unknowns: the fewest points in this table with which
    // both beacons stand out of their corners.
    QTest::newRow("three points") << OutOfTheCorners << 3000
                                  << Points{{700, 600}, {2300, 900}, {1400, 1800}} << 0.1 << 0.001;
    // Two points give four angles. Both beacons stand on the edge here and A at the origin, which
    // leaves three unknowns: the two offsets and B's distance along the edge.
    QTest::newRow("two points, B further along the edge")
        << posesOf({0.0, 0.0, 1.5}, {3040.0, 0.0, -3.0}) << 3000 << Points{{900, 700}, {2100, 1500}}
        << 0.1 << 0.001;
    // Seen from B they read alike: where the line through them meets the
    // edge is where B stands.
    const double along = 40.0 * Pi / 180.0;
    // Both points lie at 40 degrees from B, 800 and 2000 mm away, so B reads 88.9 steps plus its
    // offset of 5, some 93.9, for each of them.
    QTest::newRow("two points on one line of sight of B")
        << posesOf({0.0, 0.0, -2.0}, {2960.0, 0.0, 5.0}) << 3000
        << Points{{2960 - 800 * std::cos(along), 800 * std::sin(along)},
                  {2960 - 2000 * std::cos(along), 2000 * std::sin(along)}}
        << 0.1 << 0.001;
    // One point gives two angles, enough for the two offsets alone, so both beacons stand in their
    // nominal corners. The tolerances are far tighter than in the rows above.
    QTest::newRow("one point") << posesOf({0.0, 0.0, 2.5}, {3000.0, 0.0, -1.25}) << 3000
                               << Points{{1300, 900}} << 1e-9 << 1e-9;
}

void TestCalibration::fitRecoversThePoses()
{
    QFETCH(TTablePoses, truth);
    QFETCH(int, baseline);
    QFETCH(Points, points);
    QFETCH(double, toleranceMm);
    QFETCH(double, toleranceSteps);

    // The readings are not rounded, so whatever is left between the fitted poses and the true ones
    // is the fit's own doing.
    const std::vector<TCalibrationPoint> readings = exactPoints(truth, points);
    const TCalibrationFit fit = fitCalibration(readings, baseline);
    // On a failure the refusal is printed. The check also guards the reference taken into
    // `fit.calibration` below.
    QVERIFY2(fit.calibration, qPrintable(fit.refusal));
    QVERIFY(fit.refusal.isEmpty());
    const TTablePoses &poses = fit.calibration->poses;
    QCOMPARE(fit.calibration->pointCount, int(points.size()));
    QVERIFY(fit.calibration->residualSteps < 1e-6);

    // QVERIFY prints only the expression that failed, so the two values are told here first, with
    // enough digits to see a miss of 0.001 step.
    const auto near = [](double got, double expected, double tolerance) {
        if (std::abs(got - expected) <= tolerance)
            return true;
        qWarning("%.12g instead of %.12g", got, expected);
        return false;
    };
    QVERIFY(near(poses.a.xMm, truth.a.xMm, toleranceMm));
    QVERIFY(near(poses.a.yMm, truth.a.yMm, toleranceMm));
    QVERIFY(near(poses.a.offsetSteps, truth.a.offsetSteps, toleranceSteps));
    QVERIFY(near(poses.b.xMm, truth.b.xMm, toleranceMm));
    QVERIFY(near(poses.b.yMm, truth.b.yMm, toleranceMm));
    QVERIFY(near(poses.b.offsetSteps, truth.b.offsetSteps, toleranceSteps));

    // The fitted poses put each reading back on its point.
    for (const TCalibrationPoint &reading : readings) {
        const std::optional<QPointF> position =
            positionOnTable(reading.stepsA, reading.stepsB, poses);
        QVERIFY(position);
        QVERIFY(distance(*position, reading.trueMm) < 1e-3);
    }
}

// Fitted from whole-step bytes at five points, the poses place six other
// points within 15 mm, where the nominal geometry misses by far more.
void TestCalibration::roundedBytesLandNearTheTruth()
{
    std::vector<TCalibrationPoint> readings;
    for (const QPointF &point : SpreadPoints) {
        const auto [a, b] = bytesAt(OutOfTheCorners, point);
        readings.push_back({double(a), double(b), point});
    }
    // Five points give ten angles for six unknowns, x, y and offset of each beacon. Four angles
    // are left over, so the fit cannot absorb the rounding, and a residual remains.
    const TCalibrationFit fit = fitCalibration(readings, 3000);
    QVERIFY2(fit.calibration, qPrintable(fit.refusal));
    // Whole steps leave residuals of a fraction of a step, not more.
    QVERIFY(fit.calibration->residualSteps > 0.0);
    QVERIFY(fit.calibration->residualSteps < 0.5);

    // None of these is among SpreadPoints: a fit that merely bent itself to its own readings would
    // be caught here.
    const Points heldOut = {{1000, 700}, {2000, 700},  {1500, 1500},
                            {300, 1000}, {2700, 1000}, {1500, 1900}};
    double worstNominal = 0.0;
    for (const QPointF &point : heldOut) {
        const auto [a, b] = bytesAt(OutOfTheCorners, point);
        const std::optional<QPointF> fitted = positionOnTable(a, b, fit.calibration->poses);
        QVERIFY(fitted);
        QVERIFY2(distance(*fitted, point) < 15.0,
                 qPrintable(QStringLiteral("(%1, %2) placed %3 mm off")
                                .arg(point.x())
                                .arg(point.y())
                                .arg(distance(*fitted, point))));
        // The same two bytes placed as if the beacons stood in their corners. Only the worst miss
        // is kept, since a displaced beacon does not hurt all points alike.
        const std::optional<QPointF> nominal = positionMm(a, b, 3000);
        QVERIFY(nominal);
        worstNominal = std::max(worstNominal, distance(*nominal, point));
    }
    // Proves that the displacement matters: had the nominal geometry done nearly as well, the 15
    // mm above would say nothing about the fit.
    QVERIFY2(worstNominal > 30.0, qPrintable(QString::number(worstNominal)));
}

void TestCalibration::refusesWhatThePointsCannotFix_data()
{
    QTest::addColumn<TTablePoses>("truth");
    QTest::addColumn<Points>("points");
    QTest::addColumn<QString>("naming");

    QTest::newRow("no point") << OutOfTheCorners << Points{} << QStringLiteral("Aucun point");
    // Half a millimetre off the edge, so the edge has to be recognised with a margin and not by y
    // = 0 alone. It is the second of three points, hence the 2 in the message.
    QTest::newRow("a point on the edge between the beacons")
        << OutOfTheCorners << Points{{500, 400}, {1200, 0.5}, {1500, 1000}}
        << QStringLiteral("Le point 2 est sur le bord entre les balises");
    // (3000, 0) is B's nominal corner, while its true centre here is (3040, -40): the refusal goes
    // by the nominal place.
    QTest::newRow("a point on a rotation centre")
        << OutOfTheCorners << Points{{500, 400}, {1500, 1000}, {3000, 0}}
        << QStringLiteral("Le point 3 est sur le centre de rotation de la balise B");

    // Points with y / r^2 alike seen from B, on a circle tangent to the edge
    // at B: sliding B along the edge turns both bearings alike.
    const TTablePoses onTheEdge = posesOf({0.0, 0.0, 1.5}, {3040.0, 0.0, -3.0});
    // Seen from B the points are (-866, 500) and (-866, 1500), with r^2 of 1 000 000 and 3 000
    // 000, so y / r^2 is 0.0005 for both. Each millimetre B moves turns both bearings by 0.0005
    // rad, which a change of its offset makes good.
    QTest::newRow("two points on a circle tangent to the edge at B")
        << onTheEdge
        << Points{{3040 - 500 * std::sqrt(3.0), 500}, {3040 - 500 * std::sqrt(3.0), 1500}}
        << QStringLiteral("ne fixent pas la distance entre les balises");

    // From A's true centre (-40, -40), at 30 degrees: each point reads 66.7 steps plus the offset
    // of 2. A could stand anywhere further back on that line and read the same.
    Points lineOfSight;
    for (const double range : {800.0, 1600.0, 2400.0})
        lineOfSight.push_back(
            QPointF(-40.0 + range * std::cos(Pi / 6.0), -40.0 + range * std::sin(Pi / 6.0)));
    QTest::newRow("three points on one line of sight of A")
        << OutOfTheCorners << lineOfSight << QStringLiteral("ne fixent pas la pose de la balise A");
    // Whole-step rounding alone would throw A some 80 cm off.
    Points nearlyOnALine = lineOfSight;
    // Moves the middle point 20 mm at right angles to the line. At 1600 mm that turns its bearing
    // by 0.0125 rad, some 1.6 steps, little more than the rounding of a byte can hide. The
    // readings passed on are exact, so the refusal has to come from the points' layout and not
    // from a residual.
    nearlyOnALine[1] += 20.0 * QPointF(-std::sin(Pi / 6.0), std::cos(Pi / 6.0));
    QTest::newRow("three points 2 cm off one line of sight of A")
        << OutOfTheCorners << nearlyOnALine
        << QStringLiteral("ne fixent pas la pose de la balise A");

    // Through B's true centre, and so seen from anywhere on its arc at the
    // same angles apart.
    const QPointF centre(2500, 700);
    // Some 916 mm. Taking the radius from B's true centre is what puts B on the circle.
    const double radius = distance(centre, QPointF(3040, -40));
    Points circle;
    // The lowest of the three points, at 210 degrees, is still at y = 242, well clear of the edge,
    // so the refusal for a point on the edge cannot come first.
    for (const double degrees : {90.0, 160.0, 210.0})
        circle.push_back(centre + radius * QPointF(std::cos(degrees * Pi / 180.0),
                                                   std::sin(degrees * Pi / 180.0)));
    QTest::newRow("three points on a circle through B")
        << OutOfTheCorners << circle << QStringLiteral("ne fixent pas la pose de la balise B");
}

void TestCalibration::refusesWhatThePointsCannotFix()
{
    QFETCH(TTablePoses, truth);
    QFETCH(Points, points);
    QFETCH(QString, naming);

    // Exact readings, so no noise or rounding can be the cause of a refusal.
    const TCalibrationFit fit = fitCalibration(exactPoints(truth, points), 3000);
    QVERIFY(!fit.calibration);
    QVERIFY2(fit.refusal.contains(naming), qPrintable(fit.refusal));
}

void TestCalibration::spreadAsNoiseGivesIt_data()
{
    QTest::addColumn<TTablePoses>("poses");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("sdStepsA");
    QTest::addColumn<double>("sdStepsB");

    const TTablePoses nominal = nominalPoses(3000);
    QTest::newRow("centre") << nominal << QPointF(1500, 1000) << 0.5 << 1.0;
    QTest::newRow("centre, the other way") << nominal << QPointF(1500, 1000) << 1.0 << 0.5;
    // In the middle, exchanging the two deviations only mirrors the spread and leaves all three
    // figures as they were. The rows off the middle line are those that would show A's noise taken
    // for B's.
    QTest::newRow("near the side edge") << nominal << QPointF(2850, 1000) << 0.5 << 1.0;
    QTest::newRow("near the far edge, off centre") << nominal << QPointF(800, 1900) << 1.0 << 0.5;
    QTest::newRow("far corner") << nominal << QPointF(3000, 2000) << 0.5 << 1.0;
    QTest::newRow("calibrated poses") << OutOfTheCorners << QPointF(700, 1500) << 1.0 << 0.5;
}

// The spread carried through the Jacobian against the spread that normal
// noise on the readings gives.
void TestCalibration::spreadAsNoiseGivesIt()
{
    QFETCH(TTablePoses, poses);
    QFETCH(QPointF, point);
    QFETCH(double, sdStepsA);
    QFETCH(double, sdStepsB);

    const std::optional<TPredictedSpread> predicted =
        predictedSpreadAt(point, sdStepsA, sdStepsB, poses);
    QVERIFY(predicted);

    // The exact readings at the point, offsets included, since positionOnTable is given readings
    // as a beacon counts them. The noise is added around these.
    const double stepsA = trueStepsA(poses.a, point) + poses.a.offsetSteps;
    const double stepsB = trueStepsB(poses.b, point) + poses.b.offsetSteps;
    // A fixed seed, so a failure can be repeated with the same samples.
    std::mt19937_64 generator(20240611);
    std::normal_distribution<double> noiseA(0.0, sdStepsA);
    std::normal_distribution<double> noiseB(0.0, sdStepsB);
    // The deviation of 20000 samples is itself uncertain by about 1 / sqrt(40000), or 0.5 %, which
    // leaves the 10 % allowed below to the linear prediction.
    constexpr int Samples = 20000;
    double sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0;
    for (int i = 0; i < Samples; ++i) {
        const double a = stepsA + noiseA(generator);
        const double b = stepsB + noiseB(generator);
        const std::optional<QPointF> position = positionOnTable(a, b, poses);
        QVERIFY(position);
        // Taken from the true point instead of the table's corner: the sums stay small, and their
        // squares lose no digits.
        const double x = position->x() - point.x();
        const double y = position->y() - point.y();
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumYY += y * y;
        sumXY += x * y;
    }
    const double n = Samples;
    // Variances about the samples' own mean, divided by n - 1. A shift of the mean, which the bend
    // of the geometry can cause, is therefore not counted as spread.
    const double xx = (sumXX - sumX * sumX / n) / (n - 1);
    const double yy = (sumYY - sumY * sumY / n) / (n - 1);
    const double xy = (sumXY - sumX * sumY / n) / (n - 1);
    // The larger eigenvalue of the matrix (xx, xy; xy, yy), that is the variance along the
    // direction in which the positions scatter most.
    const double largest = (xx + yy) / 2.0 + std::hypot((xx - yy) / 2.0, xy);
    // sqrt(-2 ln 0.05) is 2.45, so this is the long half-axis of the ellipse that holds 95 % of a
    // normal spread. The circle of that radius holds at least as much.
    const double radius95 = std::sqrt(-2.0 * std::log(0.05) * largest);

    // Compares the ratio, so millimetres and tens of millimetres are held to the same 10 %. A
    // predicted 0 gives infinity or NaN, and both fail the comparison.
    const auto within10Percent = [](double sampled, double expected) {
        if (std::abs(sampled / expected - 1.0) < 0.1)
            return true;
        qWarning("sampled %.4g, predicted %.4g", sampled, expected);
        return false;
    };
    QVERIFY(within10Percent(std::sqrt(xx), predicted->sdXMm));
    QVERIFY(within10Percent(std::sqrt(yy), predicted->sdYMm));
    QVERIFY(within10Percent(radius95, predicted->radius95Mm));
}

void TestCalibration::precisionBands_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("sdSteps");
    QTest::addColumn<PrecisionBand>("band");

    // 95 % radii worked out by hand for a 3000 mm table: some 4.4, 8.8
    // and 12.8 mm at the centre, 25 mm in the far corner, 170 mm 8 m out.
    QTest::newRow("on the edge between the beacons")
        << QPointF(1500, 0) << RoundingSdSteps << PrecisionBand::NearlyParallel;
    QTest::newRow("just off the edge between the beacons")
        << QPointF(1500, 100) << RoundingSdSteps << PrecisionBand::NearlyParallel;
    // A sees this point at 0.8 degrees and B at 174.3, past its half turn almost to the edge
    // again: the two lines cross at some 5 degrees only.
    QTest::newRow("along the edge, past B")
        << QPointF(3500, 50) << RoundingSdSteps << PrecisionBand::NearlyParallel;
    // A tenth of a step is 0.000785 rad. The point is 1803 mm from each beacon and the lines cross
    // at 112.6 degrees, which gives a deviation of 1.8 mm along x, the larger one. Times 2.45 that
    // is 4.4 mm, just under 5.
    QTest::newRow("centre, a tenth of a step")
        << QPointF(1500, 1000) << 0.1 << PrecisionBand::Under5;
    QTest::newRow("centre, a fifth of a step")
        << QPointF(1500, 1000) << 0.2 << PrecisionBand::Under10;
    // 12.8 mm against the 4.4 of a tenth of a step puts the constant near 0.29 step, in keeping
    // with the 1 / sqrt(12) of an error spread evenly over one step.
    QTest::newRow("centre, rounding")
        << QPointF(1500, 1000) << RoundingSdSteps << PrecisionBand::Under20;
    QTest::newRow("far corner, rounding")
        << QPointF(3000, 2000) << RoundingSdSteps << PrecisionBand::Under50;
    QTest::newRow("8 m out, rounding")
        << QPointF(1500, 8000) << RoundingSdSteps << PrecisionBand::Beyond;
}

void TestCalibration::precisionBands()
{
    QFETCH(QPointF, point);
    QFETCH(double, sdSteps);
    QFETCH(PrecisionBand, band);

    QCOMPARE(precisionBandAt(point, sdSteps, sdSteps, nominalPoses(3000)), band);
}

// A main without an application object: these tests only compute and need neither an event loop
// nor a display.
QTEST_APPLESS_MAIN(TestCalibration)
#include "tst_calibration.moc"
