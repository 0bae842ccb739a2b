// SPDX-License-Identifier: MIT
// Positions in millimetres: the geometry from the angle bytes, the tooltip's
// line, and the distance between the beacons as the settings keep it.
#include "base/errors.h"
#include "positioning/millimetres.h"
#include "positioning/positionreadout.h"
#include "positioning/triangulation.h"
#include "settings/RzRegIniFile.h"
#include "settings/baselinesetting.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cmath>
#include <limits>

using Position = std::optional<QPointF>;
// Lets the test tables carry a Position as a column. An empty one stands for bearings that have no
// crossing in front of the beacons, which position() checks before it looks at coordinates.
Q_DECLARE_METATYPE(Position)

class TestMillimetres : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void position_data();
    void position();
    void agreesWithThePixelTriangulation();
    void readout_data();
    void readout();

    void heldToTheRange_data();
    void heldToTheRange();
    void storedDistance_data();
    void storedDistance();
    void newDistance();

private:
    // Replaces the whole settings file with the given content. A failed check inside returns from
    // this helper alone: the failure is recorded, but the calling test goes on.
    void writeSettings(const QByteArray &content);

    QString m_home;
    int m_filesWritten = 0;
};

void TestMillimetres::initTestCase()
{
    // writeSettings and newDistance build the file's path from this folder, so it has to be set
    // before the tests run.
    m_home = useTemporaryConfigHome();
}

// QSettings notices a new content by its size and modification time: each
// file written here is dated later than any before it.
void TestMillimetres::writeSettings(const QByteArray &content)
{
    const QString path = m_home + QStringLiteral("/QV/Orvela.conf");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    // Flushed before the date is set, because buffered bytes written out afterwards would renew
    // the modification time.
    QVERIFY(file.flush());
    // The counter adds one second per file, so two writes within the same instant still get
    // different dates.
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++m_filesWritten),
                             QFileDevice::FileModificationTime));
}

void TestMillimetres::position_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("baseline");
    QTest::addColumn<Position>("expected");

    // A is the origin, B lies at (baseline, 0) and y points into the field. A byte of 100 is 45
    // degrees and 200 is 90, so one step is 0.45 degrees. Two bearings at 45 degrees cross above
    // the middle, at half the baseline's length.
    QTest::newRow("45 degrees both") << 100 << 100 << 3000 << Position(QPointF(1500, 1500));
    QTest::newRow("scales with the distance")
        << 100 << 100 << 2000 << Position(QPointF(1000, 1000));
    // 133 and 67 are 59.85 and 30.15 degrees, which add up to 90: x = 3000 * sin²(30.15°), about
    // 756.8, and y = 1500 * sin(60.3°), about 1302.9. The next row mirrors it.
    QTest::newRow("nearer A") << 133 << 67 << 3000
                              << Position(QPointF(756.8119973513888, 1302.9472716572868));
    QTest::newRow("nearer B") << 67 << 133 << 3000
                              << Position(QPointF(2243.188002648611, 1302.9472716572868));
    QTest::newRow("A at 90 degrees") << 200 << 100 << 3000 << Position(QPointF(0, 3000));
    // A's bearing runs along the baseline and meets B's line at B itself. One zero byte still
    // gives a position; two do not.
    QTest::newRow("on beacon B") << 0 << 100 << 3000 << Position(QPointF(3000, 0));
    QTest::newRow("on beacon A") << 100 << 0 << 3000 << Position(QPointF(0, 0));
    QTest::newRow("small angles, longest distance")
        << 1 << 1 << 100000 << Position(QPointF(50000, 392.7071564491796));
    // B's byte of 199 is 89.55 degrees, so y = 3000 * tan(89.55°), about 382 metres out.
    QTest::newRow("far, one step short of parallel")
        << 200 << 199 << 3000 << Position(QPointF(0, 381964.0094066126));

    QTest::newRow("both along the baseline") << 0 << 0 << 3000 << Position();
    // Bytes adding up to 400 make 180 degrees, which means parallel lines: 200 + 200, 150 + 250
    // and 254 + 146 alike.
    QTest::newRow("parallel, both at 90 degrees") << 200 << 200 << 3000 << Position();
    QTest::newRow("parallel, slanted") << 150 << 250 << 3000 << Position();
    QTest::newRow("parallel, largest angle") << 254 << 146 << 100000 << Position();
    // Parting bearings: their lines cross only behind the beacons.
    QTest::newRow("bearings meeting behind the beacons") << 210 << 220 << 3000 << Position();
    QTest::newRow("one step past parallel") << 200 << 201 << 3000 << Position();
    QTest::newRow("both largest angles") << 254 << 254 << 3000 << Position();
}

void TestMillimetres::position()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, baseline);
    QFETCH(Position, expected);

    const Position at = positionMm(quint8(a), quint8(b), baseline);
    // Presence is compared first, so the coordinates below are read only when both sides have a
    // position.
    QCOMPARE(at.has_value(), expected.has_value());
    if (!expected)
        return;
    // Double precision: far below a micrometre, even a few hundred metres out.
    const double tolerance = 1e-9 * (std::abs(expected->x()) + std::abs(expected->y()) + 1);
    // The margin grows with the coordinates, and its added 1 keeps it above zero at the origin.
    // For (1500, 1500) it is about 0.000003 mm.
    QVERIFY2(std::abs(at->x() - expected->x()) <= tolerance, qPrintable(QString::number(at->x())));
    QVERIFY2(std::abs(at->y() - expected->y()) <= tolerance, qPrintable(QString::number(at->y())));
}

void TestMillimetres::agreesWithThePixelTriangulation()
{
    // With the distance in pixels, every pair of angle bytes whose bearings
    // meet in the field lands where the marker is drawn, up to the pixel
    // path's single-precision angles.
    const float pixels = 401.0f;
    // The counters are int because a quint8 would wrap from 255 to 0 and the loop would not end.
    for (int a = 0; a <= 255; ++a) {
        for (int b = 0; b <= 255; ++b) {
            const Position mm = positionMm(quint8(a), quint8(b), int(pixels));
            // The sum is zero only when both bytes are. 200 and 199 still meet, 200 and 200 no
            // longer do.
            if (a + b == 0 || a + b >= 400) {
                QVERIFY(!mm);
                continue;
            }
            QVERIFY(mm);
            const TTriangulation px = triangulate(quint8(a), quint8(b), pixels);
            // Looser than in position(): at (401, 0) it allows about 0.04 pixel.
            const double tolerance = 1e-4 * (std::abs(mm->x()) + std::abs(mm->y()) + 1);
            const QString pair = QStringLiteral("%1, %2").arg(a).arg(b);
            QVERIFY2(std::abs(mm->x() - px.x) <= tolerance, qPrintable(pair));
            QVERIFY2(std::abs(mm->y() - px.y) <= tolerance, qPrintable(pair));
        }
    }
}

void TestMillimetres::readout_data()
{
    QTest::addColumn<QPointF>("mm");
    QTest::addColumn<QString>("text");

    // The y value falls just short of 1500, so cutting off the decimals would show 1499.
    QTest::newRow("45 degrees both")
        << QPointF(1500, 1499.9999999999998) << "x = 1500 mm, y = 1500 mm";
    QTest::newRow("halves away from zero")
        << QPointF(756.5, -12653.5) << "x = 757 mm, y = -12654 mm";
    QTest::newRow("no thousands separator")
        << QPointF(2243.188, 381964.0094) << "x = 2243 mm, y = 381964 mm";
    // Rounding -0.4 gives a negative zero, whose sign must not reach the text.
    QTest::newRow("no minus zero") << QPointF(-0.4, 1.8369701987210295e-13) << "x = 0 mm, y = 0 mm";
}

void TestMillimetres::readout()
{
    QFETCH(QPointF, mm);
    QFETCH(QString, text);
    QCOMPARE(millimetresReadout(mm), text);
}

void TestMillimetres::heldToTheRange_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("used");

    // Both bounds belong to the range; 99 and 100001 are the first values to be moved.
    QTest::newRow("smallest") << 100 << 100;
    QTest::newRow("default") << 3000 << 3000;
    QTest::newRow("largest") << 100000 << 100000;
    QTest::newRow("just under") << 99 << 100;
    QTest::newRow("just over") << 100001 << 100000;
    QTest::newRow("zero") << 0 << 100;
    QTest::newRow("negative") << -3000 << 100;
    QTest::newRow("32-bit extremes, low") << std::numeric_limits<int>::min() << 100;
    QTest::newRow("32-bit extremes, high") << std::numeric_limits<int>::max() << 100000;
}

void TestMillimetres::heldToTheRange()
{
    QFETCH(int, stored);
    QFETCH(int, used);
    QCOMPARE(baselineWithinRange(stored), used);
}

void TestMillimetres::storedDistance_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("used");
    QTest::addColumn<QString>("error");

    QTest::newRow("never set") << QByteArray() << 3000 << QString();
    QTest::newRow("set") << QByteArray("BaselineMm=2000\n") << 2000 << QString();
    QTest::newRow("below the range") << QByteArray("BaselineMm=50\n") << 100 << QString();
    QTest::newRow("above the range") << QByteArray("BaselineMm=250000\n") << 100000 << QString();
    QTest::newRow("not a number") << QByteArray("BaselineMm=trois\n") << 3000 << QString();
    // @ByteArray(...) is how QSettings writes a byte array, so the value does not come back as
    // plain text. Unlike "trois", which quietly gives the default, it raises an error, and 3000 is
    // what later calls return.
    QTest::newRow("of another type") << QByteArray("BaselineMm=@ByteArray(abcdefgh)\n") << 3000
                                     << "Echec à l'obtention des données pour 'BaselineMm'";
}

void TestMillimetres::storedDistance()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, used);
    QFETCH(QString, error);

    writeSettings("[Terrain]\n" + stored);
    TRzRegIniFile store;
    TBaselineSetting baseline(store);
    if (error.isEmpty()) {
        QCOMPARE(baseline.mm(), used);
    } else {
        try {
            // The first call must throw; QFAIL is reached only if it returns.
            baseline.mm();
            QFAIL("read");
        } catch (const EStoreError &e) {
            QCOMPARE(e.message(), error);
        }
    }
    // Read once: what the file says later reaches the next start only, and
    // an unreadable value is reported once.
    writeSettings("[Terrain]\nBaselineMm=4321\n");
    // The same object keeps its first answer, including the default taken after an error, while a
    // new one over the same store picks up 4321.
    QCOMPARE(baseline.mm(), used);
    QCOMPARE(TBaselineSetting(store).mm(), 4321);
}

void TestMillimetres::newDistance()
{
    // ShowTrail shares the section with the distance, to show that storing one key leaves its
    // neighbour alone.
    writeSettings("[Terrain]\nShowTrail=1\n");
    TRzRegIniFile store;
    TBaselineSetting baseline(store);
    QCOMPARE(baseline.mm(), 3000);
    baseline.setMm(2500);
    QCOMPARE(baseline.mm(), 2500);
    // Held to the range before it is stored: the file receives 100000, not the 150000 asked for.
    baseline.setMm(150000);
    QCOMPARE(baseline.mm(), 100000);

    QSettings file(m_home + QStringLiteral("/QV/Orvela.conf"), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Terrain/BaselineMm")).toString(), QStringLiteral("100000"));
    QCOMPARE(file.value(QStringLiteral("Terrain/ShowTrail")).toString(), QStringLiteral("1"));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMillimetres)
#include "tst_millimetres.moc"
