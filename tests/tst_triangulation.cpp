// SPDX-License-Identifier: MIT
// The triangulation alone: angle bytes and a baseline in, a point or a fault out.
#include "base/errors.h"
#include "positioning/triangulation.h"

#include <QtTest>

#include <cstring>

class TestTriangulation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void designGeometry_data();
    void designGeometry();
    void bothAnglesZeroIsInvalidOperation();
    void equalAnglesMeetHalfway_data();
    void equalAnglesMeetHalfway();
    void parallelBearingsStayInThe32BitRange();
};

static quint32 bitsOf(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void TestTriangulation::designGeometry_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("rx");
    QTest::addColumn<int>("ry");

    // Singles given exactly where they are exact, else to the single nearest
    // the printed value; compared bit for bit after rounding to single.
    QTest::newRow("45 degrees both") << 100 << 100 << 200.5 << 200.50001525878906 << 200 << 201;
    QTest::newRow("on beacon B") << 0 << 100 << 401.0 << 0.0 << 401 << 0;
    QTest::newRow("on beacon A") << 100 << 0 << 0.0 << 0.0 << 0 << 0;
    QTest::newRow("A at 90 degrees")
        << 200 << 100 << -1.7528269381728023e-05 << 401.00003051757812 << 0 << 401;
    QTest::newRow("left of A") << 210 << 100 << -34.255317687988281 << 435.25531005859375 << -34
                               << 435;
    QTest::newRow("above the baseline") << 220 << 220 << 200.5 << -1265.9072265625 << 200 << -1266;
    QTest::newRow("inside the field")
        << 133 << 67 << 101.16054534912109 << 174.16061401367188 << 101 << 174;
}

void TestTriangulation::designGeometry()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, rx);
    QFETCH(int, ry);

    const TTriangulation at = triangulate(quint8(a), quint8(b), 401.0f);
    QCOMPARE(bitsOf(at.x), bitsOf(float(x)));
    QCOMPARE(bitsOf(at.y), bitsOf(float(y)));
    QCOMPARE(at.Rx, rx);
    QCOMPARE(at.Ry, ry);
}

void TestTriangulation::bothAnglesZeroIsInvalidOperation()
{
    // The inputs come from variables the compiler cannot see through, as in
    // the tool; the fault must be met in the optimised build too.
    volatile quint8 zero = 0;
    volatile float baseline = 401.0f;
    try {
        triangulate(zero, zero, baseline);
        QFAIL("0/0 gave a result");
    } catch (const EFloatError &e) {
        QCOMPARE(e.message(), QStringLiteral("Opération en virgule flottante incorrecte"));
    }
    // The flags are cleared before each computation: the next one is clean.
    QCOMPARE(triangulate(100, 100, 401.0f).Rx, 200);
}

void TestTriangulation::equalAnglesMeetHalfway_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<float>("baseline");
    QTest::addColumn<int>("rx");
    QTest::newRow("odd baseline, half pixel goes to even 200") << 50 << 401.0f << 200;
    QTest::newRow("odd baseline 403 goes to even 202") << 150 << 403.0f << 202;
    QTest::newRow("even baseline") << 120 << 500.0f << 250;
}

void TestTriangulation::equalAnglesMeetHalfway()
{
    QFETCH(int, angle);
    QFETCH(float, baseline);
    QFETCH(int, rx);
    const TTriangulation at = triangulate(quint8(angle), quint8(angle), baseline);
    QCOMPARE(at.x, baseline / 2);
    QCOMPARE(at.Rx, rx);
}

void TestTriangulation::parallelBearingsStayInThe32BitRange()
{
    // 200 + 200 steps: both bearings point straight down, they meet about
    // 4.6e9 pixels above the baseline; the marker goes to the nearest 32-bit value.
    const TTriangulation at = triangulate(200, 200, 401.0f);
    QVERIFY(at.y < -4.5e9f);
    QCOMPARE(at.Ry, std::numeric_limits<qint32>::min());
    QCOMPARE(at.Rx, 200);
}

QTEST_GUILESS_MAIN(TestTriangulation)
#include "tst_triangulation.moc"
