// SPDX-License-Identifier: MIT
// The precision measurement: the statistics of a run of readings, the
// "Précision" tool window that shows them, and the field's cross and 95 %
// ellipse.
#include "app/precision/TPrecisionPanel.h"
#include "field/TPrecisionOverlay.h"
#include "field/TTerrainPanel.h"
#include "positioning/precision.h"
#include "positioning/precisiontext.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <optional>
#include <vector>

using Readings = std::vector<PrecisionReading>;
using Millimetres = std::optional<double>;

Q_DECLARE_METATYPE(TCalibration)
Q_DECLARE_METATYPE(TCalibrationPoint)
Q_DECLARE_METATYPE(Readings)
Q_DECLARE_METATYPE(Millimetres)

namespace {

// -2 ln 0.05: the squared radius of the 95 % ellipse of a normal spread.
const double Chi95 = 5.991464547107979;

// The full axis of the 95 % ellipse along which the sample variance is `variance`.
double axisFor(double variance)
{
    return 2.0 * std::sqrt(Chi95 * variance);
}

Readings pointsAt(const QVector<QPointF> &points)
{
    Readings readings;
    for (const QPointF p : points)
        readings.push_back({p.x(), p.y(), 100, 100});
    return readings;
}

// Five readings around (1500, 1500), spread a few millimetres, angle bytes
// of a target some way into the field.
Readings fiveReadings()
{
    return {{1498, 1502, 131, 66},
            {1504, 1499, 133, 67},
            {1501, 1504, 132, 67},
            {1496, 1497, 133, 68},
            {1502, 1498, 134, 67}};
}

bool near(double actual, double expected, double tolerance = 1e-9)
{
    return std::abs(actual - expected) <= tolerance * std::max(1.0, std::abs(expected));
}

bool isOverlayColour(QRgb pixel)
{
    // Full or, at an antialiased edge, partial cyan over the black field.
    return qRed(pixel) < 40 && qBlue(pixel) > 60 && qGreen(pixel) <= qBlue(pixel);
}

const QRgb Black = qRgb(0, 0, 0);

} // namespace

class TestPrecision : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Statistics.
    void belowTwoReadings();
    void spread_data();
    void spread();
    void angleSpread_data();
    void angleSpread();
    void predictedFromTheAngleSpread_data();
    void predictedFromTheAngleSpread();
    void biasAndRms_data();
    void biasAndRms();
    void typedMillimetres_data();
    void typedMillimetres();

    // The panel.
    void panelLines_data();
    void panelLines();
    void biasOnlyWithBothFieldsAndReadings();
    void restartKeepsTheTruePosition();
    void copyPutsEveryLineOnTheClipboard();
    void fieldsTakeTheKeyboardOnlyWhenClicked();
    void closingSaysSo();
    void calibrationLines_data();
    void calibrationLines();
    void knownPointsFromThePanel();

    // The overlay.
    void overlayDraws_data();
    void overlayDraws();
    void overlayCleared();
    void overlayFarOff_data();
    void overlayFarOff();

private:
    static QString labelText(const TPrecisionPanel &panel, const char *name);
};

QString TestPrecision::labelText(const TPrecisionPanel &panel, const char *name)
{
    const auto *label = panel.findChild<QLabel *>(QString::fromLatin1(name));
    if (!label)
        qFatal("no label %s", name);
    return label->text();
}

// ---------------------------------------------------------------- statistics

void TestPrecision::belowTwoReadings()
{
    const PrecisionSummary none = summarise({});
    QCOMPARE(none.count, 0);
    QVERIFY(!none.meanMm);
    QVERIFY(!none.sdMm);
    QVERIFY(!none.ellipse);
    QVERIFY(!none.sdStepsA);
    QVERIFY(!none.sdStepsB);

    // One reading has a mean and nothing else: no spread from n - 1 = 0.
    const PrecisionSummary one = summarise({{-12.5, 3040.25, 7, 9}});
    QCOMPARE(one.count, 1);
    QCOMPARE(one.meanMm, QPointF(-12.5, 3040.25));
    QVERIFY(!one.sdMm);
    QVERIFY(!one.ellipse);
    QVERIFY(!one.sdStepsA);
    QVERIFY(!one.sdStepsB);
}

void TestPrecision::spread_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<QPointF>("mean");
    QTest::addColumn<QPointF>("sd");
    QTest::addColumn<double>("longAxis");
    QTest::addColumn<double>("shortAxis");
    QTest::addColumn<double>("angle");

    // Variances by hand: sums of squared deviations over n - 1.
    QTest::newRow("circle-symmetric")
        << QVector<QPointF>{{1510, 1500}, {1490, 1500}, {1500, 1510}, {1500, 1490}}
        << QPointF(1500, 1500) << QPointF(std::sqrt(200.0 / 3), std::sqrt(200.0 / 3))
        << axisFor(200.0 / 3) << axisFor(200.0 / 3) << 0.0;
    QTest::newRow("elongated along x")
        << QVector<QPointF>{{-6, 0}, {6, 0}, {0, -2}, {0, 2}} << QPointF(0, 0)
        << QPointF(std::sqrt(24.0), std::sqrt(8.0 / 3)) << axisFor(24) << axisFor(8.0 / 3) << 0.0;
    QTest::newRow("elongated along y")
        << QVector<QPointF>{{0, -6}, {0, 6}, {-2, 0}, {2, 0}} << QPointF(0, 0)
        << QPointF(std::sqrt(8.0 / 3), std::sqrt(24.0)) << axisFor(24) << axisFor(8.0 / 3) << 90.0;
    // xx = 5/3, yy = 20/3, xy = 10/3: all the variance, 25/3, along the
    // line, none across; y grows into the field, so the line turns clockwise.
    QTest::newRow("line at slope 2")
        << QVector<QPointF>{{0, 0}, {1, 2}, {2, 4}, {3, 6}} << QPointF(1.5, 3)
        << QPointF(std::sqrt(5.0 / 3), std::sqrt(20.0 / 3)) << axisFor(25.0 / 3) << 0.0
        << qRadiansToDegrees(std::atan(2.0));
    // Rounding leaves -9e-16 across this one.
    QTest::newRow("line at slope 2.5")
        << QVector<QPointF>{{1000, 1500}, {1001, 1502.5}, {1002, 1505}, {1003, 1507.5}}
        << QPointF(1001.5, 1503.75) << QPointF(std::sqrt(5.0 / 3), 2.5 * std::sqrt(5.0 / 3))
        << axisFor(7.25 * 5 / 3) << 0.0 << qRadiansToDegrees(std::atan(2.5));
    QTest::newRow("line at slope -1")
        << QVector<QPointF>{{1000, 1000}, {1010, 990}, {1020, 980}} << QPointF(1010, 990)
        << QPointF(10, 10) << axisFor(200) << 0.0 << -45.0;
    QTest::newRow("vertical line") << QVector<QPointF>{{5, 0}, {5, 10}} << QPointF(5, 5)
                                   << QPointF(0, std::sqrt(50.0)) << axisFor(50) << 0.0 << 90.0;
    QTest::newRow("two points") << QVector<QPointF>{{0, 0}, {10, 0}} << QPointF(5, 0)
                                << QPointF(std::sqrt(50.0), 0) << axisFor(50) << 0.0 << 0.0;
    QTest::newRow("identical points") << QVector<QPointF>{{7, -3}, {7, -3}, {7, -3}}
                                      << QPointF(7, -3) << QPointF(0, 0) << 0.0 << 0.0 << 0.0;
    // Millimetre spreads a hundred kilometres out: squares of the positions
    // themselves would drown them.
    QTest::newRow("far from beacon A")
        << QVector<QPointF>{{1e8, 2e8}, {1e8 + 1, 2e8 + 2}, {1e8 + 2, 2e8 + 4}, {1e8 + 3, 2e8 + 6}}
        << QPointF(1e8 + 1.5, 2e8 + 3) << QPointF(std::sqrt(5.0 / 3), std::sqrt(20.0 / 3))
        << axisFor(25.0 / 3) << 0.0 << qRadiansToDegrees(std::atan(2.0));
}

void TestPrecision::spread()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(QPointF, mean);
    QFETCH(QPointF, sd);
    QFETCH(double, longAxis);
    QFETCH(double, shortAxis);
    QFETCH(double, angle);

    const PrecisionSummary summary = summarise(pointsAt(points));
    QCOMPARE(summary.count, int(points.size()));
    QVERIFY(summary.meanMm && summary.sdMm && summary.ellipse);
    QCOMPARE(summary.meanMm->x(), mean.x());
    QCOMPARE(summary.meanMm->y(), mean.y());
    QVERIFY2(near(summary.sdMm->x(), sd.x()) && near(summary.sdMm->y(), sd.y()),
             qPrintable(QStringLiteral("sd %1, %2").arg(summary.sdMm->x()).arg(summary.sdMm->y())));
    const PrecisionEllipse &e = *summary.ellipse;
    // Points on a line leave at most a rounding residue across it, never NaN.
    QVERIFY2(near(e.longAxisMm, longAxis) && near(e.shortAxisMm, shortAxis, 1e-6),
             qPrintable(QStringLiteral("axes %1, %2").arg(e.longAxisMm).arg(e.shortAxisMm)));
    QVERIFY2(near(e.angleDeg, angle), qPrintable(QString::number(e.angleDeg)));
}

void TestPrecision::angleSpread_data()
{
    QTest::addColumn<QVector<int>>("bytesA");
    QTest::addColumn<QVector<int>>("bytesB");
    QTest::addColumn<double>("sdA");
    QTest::addColumn<double>("sdB");

    QTest::newRow("steady") << QVector<int>{100, 100} << QVector<int>{67, 67} << 0.0 << 0.0;
    QTest::newRow("one step apart")
        << QVector<int>{100, 101} << QVector<int>{67, 67} << std::sqrt(0.5) << 0.0;
    QTest::newRow("three in a row")
        << QVector<int>{133, 133, 133} << QVector<int>{66, 67, 68} << 0.0 << 1.0;
    QTest::newRow("whole range") << QVector<int>{0, 254} << QVector<int>{254, 0}
                                 << 254 / std::sqrt(2.0) << 254 / std::sqrt(2.0);
}

void TestPrecision::angleSpread()
{
    QFETCH(QVector<int>, bytesA);
    QFETCH(QVector<int>, bytesB);
    QFETCH(double, sdA);
    QFETCH(double, sdB);

    Readings readings;
    for (int i = 0; i < bytesA.size(); ++i)
        readings.push_back({0, 0, quint8(bytesA[i]), quint8(bytesB[i])});
    const PrecisionSummary summary = summarise(readings);
    QVERIFY(summary.sdStepsA && summary.sdStepsB);
    QVERIFY2(near(*summary.sdStepsA, sdA), qPrintable(QString::number(*summary.sdStepsA)));
    QVERIFY2(near(*summary.sdStepsB, sdB), qPrintable(QString::number(*summary.sdStepsB)));
}

void TestPrecision::predictedFromTheAngleSpread_data()
{
    QTest::addColumn<QVector<int>>("bytesA");
    QTest::addColumn<QVector<int>>("bytesB");
    // The spread carried through the geometry, and whether the run gave it.
    QTest::addColumn<double>("sdA");
    QTest::addColumn<double>("sdB");
    QTest::addColumn<bool>("measured");

    const double rounding = RoundingSdSteps;
    QTest::newRow("no reading") << QVector<int>{} << QVector<int>{} << rounding << rounding
                                << false;
    QTest::newRow("one reading") << QVector<int>{100} << QVector<int>{100} << rounding << rounding
                                 << false;
    QTest::newRow("identical bytes") << QVector<int>{100, 100, 100} << QVector<int>{100, 100, 100}
                                     << rounding << rounding << true;
    // Twelve alike and one a step off: a measured sd of 0,277 step.
    QTest::newRow("A under a step's rounding")
        << QVector<int>{100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 101}
        << QVector<int>{99, 100, 101, 99, 100, 101, 99, 100, 101, 99, 100, 101, 100} << rounding
        << std::sqrt(8.0 / 12.0) << true;
    QTest::newRow("both above it") << QVector<int>{100, 101, 102} << QVector<int>{100, 100, 101}
                                   << 1.0 << std::sqrt(1.0 / 3.0) << true;
}

void TestPrecision::predictedFromTheAngleSpread()
{
    QFETCH(QVector<int>, bytesA);
    QFETCH(QVector<int>, bytesB);
    QFETCH(double, sdA);
    QFETCH(double, sdB);
    QFETCH(bool, measured);

    Readings readings;
    for (int i = 0; i < bytesA.size(); ++i)
        readings.push_back({1500, 1500, quint8(bytesA[i]), quint8(bytesB[i])});
    const PrecisionSummary summary = summarise(readings);
    // What the precision map shades by.
    const PredictionSpread used = predictionSpread(summary);
    QCOMPARE(used.measured, measured);
    QVERIFY2(near(used.sdStepsA, sdA), qPrintable(QString::number(used.sdStepsA)));
    QVERIFY2(near(used.sdStepsB, sdB), qPrintable(QString::number(used.sdStepsB)));

    // What "Attendu" reads: the same spread at the run's mean angles, never 0 mm.
    const TTablePoses poses = nominalPoses(3000);
    const std::optional<TPredictedSpread> expected = expectedSpread(summary, poses);
    QCOMPARE(expected.has_value(), measured);
    if (!expected)
        return;
    const std::optional<TPredictedSpread> direct =
        predictedSpread(*summary.meanStepsA, *summary.meanStepsB, sdA, sdB, poses);
    QVERIFY(direct);
    QVERIFY(near(expected->sdXMm, direct->sdXMm));
    QVERIFY(near(expected->sdYMm, direct->sdYMm));
    QVERIFY(expected->sdXMm > 1.0 && expected->sdYMm > 1.0);
    QVERIFY(expectedSpreadLine(expected) != QStringLiteral("Attendu : x = 0,0 mm, y = 0,0 mm"));
}

void TestPrecision::biasAndRms_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<QPointF>("truePoint");
    QTest::addColumn<double>("bias");
    QTest::addColumn<double>("rms");

    QTest::newRow("one reading") << QVector<QPointF>{{3, 4}} << QPointF(0, 0) << 5.0 << 5.0;
    // The mean lies 1 mm off; each reading lies sqrt(2) mm off.
    QTest::newRow("spread around a biased mean")
        << QVector<QPointF>{{0, 0}, {2, 0}} << QPointF(1, 1) << 1.0 << std::sqrt(2.0);
    // No bias, yet the readings miss the point by their spread.
    QTest::newRow("true point at the mean")
        << QVector<QPointF>{{-10, 0}, {10, 0}, {0, -10}, {0, 10}} << QPointF(0, 0) << 0.0 << 10.0;
    QTest::newRow("left of A and behind the baseline")
        << QVector<QPointF>{{-103, -204}, {-97, -196}} << QPointF(-100, -200) << 0.0 << 5.0;
    QTest::newRow("all on the true point")
        << QVector<QPointF>{{1500, 1500}, {1500, 1500}} << QPointF(1500, 1500) << 0.0 << 0.0;
}

void TestPrecision::biasAndRms()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(QPointF, truePoint);
    QFETCH(double, bias);
    QFETCH(double, rms);

    const std::optional<BiasRms> off = ::biasAndRms(pointsAt(points), truePoint);
    QVERIFY(off);
    QVERIFY2(near(off->biasMm, bias), qPrintable(QString::number(off->biasMm)));
    QVERIFY2(near(off->rmsMm, rms), qPrintable(QString::number(off->rmsMm)));
    QVERIFY(!::biasAndRms({}, truePoint));
}

void TestPrecision::typedMillimetres_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Millimetres>("value");

    QTest::newRow("whole") << "1500" << Millimetres(1500);
    QTest::newRow("decimal comma") << "1500,5" << Millimetres(1500.5);
    QTest::newRow("decimal dot") << "1500.5" << Millimetres(1500.5);
    QTest::newRow("negative") << "-20,25" << Millimetres(-20.25);
    QTest::newRow("spaces around") << " 12 " << Millimetres(12);
    QTest::newRow("empty") << "" << Millimetres();
    QTest::newRow("sign alone") << "-" << Millimetres();
    QTest::newRow("comma alone") << "," << Millimetres();
    QTest::newRow("two separators") << "1,5.3" << Millimetres();
    QTest::newRow("words") << "douze" << Millimetres();
}

void TestPrecision::typedMillimetres()
{
    QFETCH(QString, text);
    QFETCH(Millimetres, value);
    QCOMPARE(millimetresFromText(text), value);
}

// ---------------------------------------------------------------- the panel

void TestPrecision::panelLines_data()
{
    QTest::addColumn<Readings>("readings");
    QTest::addColumn<QStringList>("lines");
    // The spread the angles' own spread predicts, for beacons 3000 mm apart.
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << Readings()
                          << QStringList{"Lectures : 0", "Moyenne : —", "Écart type : —",
                                         "Ellipse à 95 % : —", "Angles : —"}
                          << "Attendu : —";
    QTest::newRow("one") << Readings{{1500, 1500.04, 100, 100}}
                         << QStringList{"Lectures : 1", "Moyenne : x = 1500,0 mm, y = 1500,0 mm",
                                        "Écart type : —", "Ellipse à 95 % : —", "Angles : —"}
                         << "Attendu : —";
    // A mean that rounds to zero has no sign; two readings lie on a line,
    // turned anticlockwise here.
    QTest::newRow("negatives")
        << Readings{{-20, -0.03, 210, 220}, {-22, 0.01, 211, 220}}
        << QStringList{"Lectures : 2", "Moyenne : x = -21,0 mm, y = 0,0 mm",
                       "Écart type : x = 1,4 mm, y = 0,0 mm",
                       "Ellipse à 95 % : 6,9 mm × 0,0 mm, -1°",
                       "Angles : A σ = 0,71 pas (0,32°), B σ = 0,00 pas (0,00°)"}
        // Bearings that part place nothing to predict around.
        << "Attendu : —";
    QTest::newRow("line at slope -1")
        << Readings{{1000, 1000, 100, 80}, {1010, 990, 101, 80}, {1020, 980, 102, 81}}
        << QStringList{"Lectures : 3", "Moyenne : x = 1010,0 mm, y = 990,0 mm",
                       "Écart type : x = 10,0 mm, y = 10,0 mm",
                       "Ellipse à 95 % : 69,2 mm × 0,0 mm, -45°",
                       "Angles : A σ = 1,00 pas (0,45°), B σ = 0,58 pas (0,26°)"}
        << "Attendu : x = 13,4 mm, y = 11,0 mm";
    QTest::newRow("five") << fiveReadings()
                          << QStringList{"Lectures : 5", "Moyenne : x = 1500,2 mm, y = 1500,0 mm",
                                         "Écart type : x = 3,2 mm, y = 2,9 mm",
                                         "Ellipse à 95 % : 16,0 mm × 13,9 mm, 25°",
                                         "Angles : A σ = 1,14 pas (0,51°), B σ = 0,71 pas (0,32°)"}
                          << "Attendu : x = 13,7 mm, y = 14,1 mm";
}

void TestPrecision::panelLines()
{
    QFETCH(Readings, readings);
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);

    QWidget window;
    TPrecisionRun run;
    TPrecisionPanel panel(run, &window);
    QSignalSpy changed(&panel, &TPrecisionPanel::changed);
    for (const PrecisionReading &r : readings)
        run.addReading(r);
    QCOMPARE(changed.size(), int(readings.size()));
    QCOMPARE(int(panel.readings().size()), int(readings.size()));
    QCOMPARE(panel.summary().count, int(readings.size()));

    const char *const names[] = {"lblCount", "lblMean", "lblSd", "lblEllipse", "lblAngles"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(labelText(panel, names[i]), lines[i]);
    QCOMPARE(labelText(panel, "lblExpected"), expected);
    QVERIFY(panel.findChild<QLabel *>(QStringLiteral("lblBias"))->isHidden());
    QStringList all = lines;
    all.insert(3, expected);
    all << QStringLiteral("Points d'étalonnage : 0");
    QCOMPARE(panel.panelText(), all.join(QLatin1Char('\n')));
}

void TestPrecision::biasOnlyWithBothFieldsAndReadings()
{
    QWidget window;
    TPrecisionRun run;
    TPrecisionPanel panel(run, &window);
    auto *edTrueX = panel.findChild<QLineEdit *>(QStringLiteral("edTrueX"));
    auto *edTrueY = panel.findChild<QLineEdit *>(QStringLiteral("edTrueY"));
    auto *lblBias = panel.findChild<QLabel *>(QStringLiteral("lblBias"));
    QVERIFY(edTrueX && edTrueY && lblBias);
    QSignalSpy changed(&panel, &TPrecisionPanel::changed);
    const QString position = QStringLiteral("Position réelle : x = 1502,5 mm, y = 1495,0 mm");
    const QString bias = QStringLiteral("Biais : 5,5 mm — erreur quadratique : 6,7 mm");

    // Both fields set but no reading yet: a position, no bias.
    QTest::keyClicks(edTrueX, QStringLiteral("1502,5"));
    QVERIFY(lblBias->isHidden());
    QVERIFY(!panel.truePositionMm());
    QTest::keyClicks(edTrueY, QStringLiteral("1495"));
    QCOMPARE(panel.truePositionMm(), QPointF(1502.5, 1495));
    QVERIFY(lblBias->isHidden());
    QVERIFY(panel.panelText().contains(QStringLiteral("Angles : —\n") + position));
    // Each keystroke is an edit.
    QCOMPARE(changed.size(), 10);

    for (const PrecisionReading &r : fiveReadings())
        run.addReading(r);
    QVERIFY(!lblBias->isHidden());
    QCOMPARE(lblBias->text(), bias);
    QVERIFY(panel.panelText().contains(position + QLatin1Char('\n') + bias));

    // Letters are refused; a dot does as well as a comma.
    edTrueY->clear();
    QVERIFY(lblBias->isHidden());
    QVERIFY(!panel.panelText().contains(QStringLiteral("Position réelle")));
    QTest::keyClicks(edTrueY, QStringLiteral("1x495.0"));
    QCOMPARE(edTrueY->text(), QStringLiteral("1495.0"));
    QCOMPARE(lblBias->text(), bias);

    // The true position is on the mean: no bias, only the spread.
    edTrueX->setText(QStringLiteral("1500.2"));
    edTrueY->setText(QStringLiteral("1500"));
    QCOMPARE(lblBias->text(), QStringLiteral("Biais : 0,0 mm — erreur quadratique : 3,9 mm"));
}

void TestPrecision::restartKeepsTheTruePosition()
{
    QWidget window;
    TPrecisionRun run;
    TPrecisionPanel panel(run, &window);
    panel.findChild<QLineEdit *>(QStringLiteral("edTrueX"))->setText(QStringLiteral("1500"));
    panel.findChild<QLineEdit *>(QStringLiteral("edTrueY"))->setText(QStringLiteral("1500"));
    for (const PrecisionReading &r : fiveReadings())
        run.addReading(r);
    auto *lblBias = panel.findChild<QLabel *>(QStringLiteral("lblBias"));
    QVERIFY(!lblBias->isHidden());

    QSignalSpy changed(&panel, &TPrecisionPanel::changed);
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("btnRestart")), Qt::LeftButton);
    QCOMPARE(changed.size(), 1);
    QVERIFY(panel.readings().empty());
    QCOMPARE(panel.summary().count, 0);
    QVERIFY(!panel.summary().meanMm);
    QCOMPARE(labelText(panel, "lblCount"), QStringLiteral("Lectures : 0"));
    QCOMPARE(labelText(panel, "lblMean"), QStringLiteral("Moyenne : —"));
    QCOMPARE(labelText(panel, "lblEllipse"), QStringLiteral("Ellipse à 95 % : —"));
    QVERIFY(lblBias->isHidden());
    QCOMPARE(panel.truePositionMm(), QPointF(1500, 1500));

    // A new run counts from the first reading after the restart.
    run.addReading({1490, 1510, 120, 80});
    QCOMPARE(labelText(panel, "lblMean"), QStringLiteral("Moyenne : x = 1490,0 mm, y = 1510,0 mm"));
    QCOMPARE(lblBias->text(), QStringLiteral("Biais : 14,1 mm — erreur quadratique : 14,1 mm"));
}

void TestPrecision::copyPutsEveryLineOnTheClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("avant"));
    // The platform keeps what is set, or this test cannot read it back.
    QCOMPARE(clipboard->text(), QStringLiteral("avant"));

    QWidget window;
    TPrecisionRun run;
    TPrecisionPanel panel(run, &window);
    for (const PrecisionReading &r : fiveReadings())
        run.addReading(r);
    panel.findChild<QLineEdit *>(QStringLiteral("edTrueX"))->setText(QStringLiteral("1502,5"));
    panel.findChild<QLineEdit *>(QStringLiteral("edTrueY"))->setText(QStringLiteral("1495"));
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("btnCopy")), Qt::LeftButton);
    QCOMPARE(clipboard->text(),
             QStringLiteral("Lectures : 5\n"
                            "Moyenne : x = 1500,2 mm, y = 1500,0 mm\n"
                            "Écart type : x = 3,2 mm, y = 2,9 mm\n"
                            "Attendu : x = 13,7 mm, y = 14,1 mm\n"
                            "Ellipse à 95 % : 16,0 mm × 13,9 mm, 25°\n"
                            "Angles : A σ = 1,14 pas (0,51°), B σ = 0,71 pas (0,32°)\n"
                            "Position réelle : x = 1502,5 mm, y = 1495,0 mm\n"
                            "Biais : 5,5 mm — erreur quadratique : 6,7 mm\n"
                            "Points d'étalonnage : 0"));

    // Without readings, the lines wait for them.
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("btnRestart")), Qt::LeftButton);
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("btnCopy")), Qt::LeftButton);
    QCOMPARE(clipboard->text(), QStringLiteral("Lectures : 0\nMoyenne : —\nÉcart type : —\n"
                                               "Attendu : —\n"
                                               "Ellipse à 95 % : —\nAngles : —\n"
                                               "Position réelle : x = 1502,5 mm, y = 1495,0 mm\n"
                                               "Points d'étalonnage : 0"));
}

void TestPrecision::calibrationLines_data()
{
    QTest::addColumn<TCalibration>("calibration");
    QTest::addColumn<QStringList>("lines");

    TCalibration displaced{{{-41.2, -38.4, 2.4213}, {3041.5, -39.6, -3.004}}, 0.0912, 5};
    QTest::newRow("displaced and turned")
        << displaced
        << QStringList{"Balise A : x = −41 mm, y = −38 mm, décalage +2,42 pas",
                       "Balise B : x = 3042 mm, y = −40 mm, décalage −3,00 pas",
                       "Résidu : 0,09 pas"};
    // An offset that rounds to nothing takes no sign, nor does a zero position.
    TCalibration nominal{{{0.3, -0.2, 0.004}, {3000, 0, -0.001}}, 0.0, 1};
    QTest::newRow("nominal") << nominal
                             << QStringList{"Balise A : x = 0 mm, y = 0 mm, décalage 0,00 pas",
                                            "Balise B : x = 3000 mm, y = 0 mm, décalage 0,00 pas",
                                            "Résidu : 0,00 pas"};
}

void TestPrecision::calibrationLines()
{
    QFETCH(TCalibration, calibration);
    QFETCH(QStringList, lines);
    QCOMPARE(::calibrationLines(calibration), lines);

    QWidget window;
    TPrecisionRun run;
    TPrecisionPanel panel(run, &window);
    for (const char *name : {"lblBeaconA", "lblBeaconB", "lblResidual"})
        QVERIFY(panel.findChild<QLabel *>(QString::fromLatin1(name))->isHidden());
    panel.setCalibration(calibration);
    QCOMPARE(labelText(panel, "lblBeaconA"), lines[0]);
    QCOMPARE(labelText(panel, "lblBeaconB"), lines[1]);
    QCOMPARE(labelText(panel, "lblResidual"), lines[2]);
    QVERIFY(panel.panelText().endsWith(lines.join(QLatin1Char('\n'))));
    panel.setCalibration(std::nullopt);
    QVERIFY(panel.findChild<QLabel *>(QStringLiteral("lblResidual"))->isHidden());
    QVERIFY(!panel.panelText().contains(QStringLiteral("Balise")));
}

void TestPrecision::knownPointsFromThePanel()
{
    QWidget window;
    TPrecisionRun run;
    TPrecisionPanel panel(run, &window);
    auto *add = panel.findChild<QPushButton *>(QStringLiteral("btnAddPoint"));
    auto *calibrate = panel.findChild<QPushButton *>(QStringLiteral("btnCalibrate"));
    auto *edTrueX = panel.findChild<QLineEdit *>(QStringLiteral("edTrueX"));
    auto *edTrueY = panel.findChild<QLineEdit *>(QStringLiteral("edTrueY"));
    QSignalSpy added(&panel, &TPrecisionPanel::pointAdded);
    QSignalSpy calibrating(&panel, &TPrecisionPanel::calibrateRequested);
    QCOMPARE(labelText(panel, "lblPoints"), QStringLiteral("Points d'étalonnage : 0"));
    QVERIFY(!add->isEnabled());
    QVERIFY(!calibrate->isEnabled());

    // A reading alone, or a position alone, is no point.
    for (const PrecisionReading &r : fiveReadings())
        run.addReading(r);
    QVERIFY(!add->isEnabled());
    edTrueX->setText(QStringLiteral("760"));
    QVERIFY(!add->isEnabled());
    // A click on the field fills the position, to the millimetre.
    panel.setTruePosition(QPointF(757.4, 1302.6));
    QCOMPARE(edTrueX->text(), QStringLiteral("757"));
    QCOMPARE(edTrueY->text(), QStringLiteral("1303"));
    QVERIFY(add->isEnabled());

    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(added.size(), 1);
    const auto point = added.front().front().value<TCalibrationPoint>();
    // The run's mean angles, not its last reading's.
    QCOMPARE(point.stepsA, 132.6);
    QCOMPARE(point.stepsB, 67.0);
    QCOMPARE(point.trueMm, QPointF(757, 1303));
    // The next point starts from scratch.
    QCOMPARE(run.summary().count, 0);
    QVERIFY(edTrueX->text().isEmpty() && edTrueY->text().isEmpty());
    QVERIFY(!add->isEnabled());

    panel.setPointCount(1);
    QCOMPARE(labelText(panel, "lblPoints"), QStringLiteral("Points d'étalonnage : 1"));
    QVERIFY(calibrate->isEnabled());
    QTest::mouseClick(calibrate, Qt::LeftButton);
    QCOMPARE(calibrating.size(), 1);
}

void TestPrecision::fieldsTakeTheKeyboardOnlyWhenClicked()
{
    QMainWindow window;
    auto *mainField = new QLineEdit(&window);
    window.setCentralWidget(mainField);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    mainField->setFocus();

    TPrecisionRun run;
    TPrecisionPanel panel(run, &window);
    QCOMPARE(panel.windowTitle(), QStringLiteral("Précision"));
    QCOMPARE(panel.objectName(), QStringLiteral("PrecisionPanel"));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(panel.isWindow());
    // What asks the window system to leave the main window active.
    QCOMPARE(panel.windowType(), Qt::Tool);
    QVERIFY(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    // The offscreen platform activates every window it shows, whatever the
    // window asks, so the main window's staying active cannot be seen here.
    // What the panel decides itself is seen: once active, it hands the
    // keyboard to none of its widgets.
    QVERIFY(!panel.isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(panel.focusWidget(), nullptr);

    auto *edTrueX = panel.findChild<QLineEdit *>(QStringLiteral("edTrueX"));
    QTest::mouseClick(edTrueX, Qt::LeftButton);
    QCOMPARE(panel.focusWidget(), edTrueX);
    // The buttons leave it where it is.
    for (const char *name : {"btnRestart", "btnCopy"}) {
        QTest::mouseClick(panel.findChild<QPushButton *>(QString::fromLatin1(name)),
                          Qt::LeftButton);
        QCOMPARE(panel.focusWidget(), edTrueX);
    }
}

void TestPrecision::closingSaysSo()
{
    QWidget window;
    TPrecisionRun run;
    TPrecisionPanel panel(run, &window);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy closed(&panel, &TPrecisionPanel::closed);
    QVERIFY(panel.close());
    QCOMPARE(closed.size(), 1);
    QVERIFY(panel.isHidden());
}

// ---------------------------------------------------------------- the overlay

void TestPrecision::overlayDraws_data()
{
    QTest::addColumn<QPointF>("mean");
    QTest::addColumn<bool>("withEllipse");
    QTest::addColumn<double>("angle");

    QTest::newRow("cross alone") << QPointF(150.3, 120.6) << false << 0.0;
    QTest::newRow("along x") << QPointF(150.3, 120.6) << true << 0.0;
    // Positive turns clockwise on screen, towards +y into the field.
    QTest::newRow("turned clockwise") << QPointF(150.3, 120.6) << true << 30.0;
    QTest::newRow("turned anticlockwise") << QPointF(100, 180) << true << -60.0;
    QTest::newRow("upright") << QPointF(140, 150) << true << 90.0;
}

void TestPrecision::overlayDraws()
{
    QFETCH(QPointF, mean);
    QFETCH(bool, withEllipse);
    QFETCH(double, angle);
    // Even the short axis clears the cross's arms.
    const double longAxis = 160;
    const double shortAxis = 60;

    // The field as the window has it: the surface one pixel in from the
    // panel's edge, so positions given in the panel's pixels are moved onto it.
    TTerrainPanel field;
    field.resize(300, 300);
    TPrecisionOverlay overlay(&field);
    overlay.setGeometry(1, 1, 298, 298);
    if (withEllipse)
        overlay.setMeasurement(mean, longAxis, shortAxis, angle);
    else
        overlay.setMeasurement(mean);
    QVERIFY(overlay.hasMeasurement());
    const QImage image = field.grab().toImage();

    const QPoint centre(qRound(mean.x()), qRound(mean.y()));
    QCOMPARE(image.pixel(centre), TPrecisionOverlay::colour().rgb());
    for (const QPoint arm : {QPoint(1, 0), QPoint(0, 1)}) {
        QVERIFY(isOverlayColour(image.pixel(centre + arm * TPrecisionOverlay::CrossArm)));
        QVERIFY(isOverlayColour(image.pixel(centre - arm * TPrecisionOverlay::CrossArm)));
        QCOMPARE(image.pixel(centre + arm * (TPrecisionOverlay::CrossArm + 3)), Black);
    }

    // Ends of the axes; the mirror image of the long axis's end, where a
    // turn the wrong way would put it; inside, away from the cross: empty.
    const double radians = qDegreesToRadians(angle);
    const QPointF along(std::cos(radians), std::sin(radians));
    const QPointF across(-along.y(), along.x());
    const QPointF middle = QPointF(centre) + QPointF(0.5, 0.5);
    const auto pixelAt = [&](QPointF p) {
        return image.pixel(int(std::floor(p.x())), int(std::floor(p.y())));
    };
    const QPointF longEnd = middle + along * (longAxis / 2);
    const QPointF mirroredEnd = middle + QPointF(along.x(), -along.y()) * (longAxis / 2);
    const QPointF shortEnd = middle - across * (shortAxis / 2);
    const QPointF inside = middle + along * (longAxis / 2 - 10) + across * 5;
    QCOMPARE(isOverlayColour(pixelAt(longEnd)), withEllipse);
    QCOMPARE(isOverlayColour(pixelAt(shortEnd)), withEllipse);
    if (std::abs(angle) > 5 && std::abs(angle) < 85)
        QCOMPARE(pixelAt(mirroredEnd), Black);
    QCOMPARE(pixelAt(inside), Black);
}

void TestPrecision::overlayCleared()
{
    TTerrainPanel field;
    field.resize(300, 300);
    const QImage blank = field.grab().toImage();
    TPrecisionOverlay overlay(&field);
    overlay.setGeometry(1, 1, 298, 298);
    overlay.setMeasurement(QPointF(150, 150), 100, 60, 20);
    QVERIFY(field.grab().toImage() != blank);

    overlay.clearMeasurement();
    QVERIFY(!overlay.hasMeasurement());
    QCOMPARE(field.grab().toImage(), blank);
}

void TestPrecision::overlayFarOff_data()
{
    QTest::addColumn<QPointF>("mean");
    QTest::addColumn<double>("longAxis");
    QTest::addColumn<bool>("crossShown");

    // Readings of nearly parallel bearings put the mean or the spread far
    // beyond the field: what lies on it is drawn, the rest is skipped.
    QTest::newRow("mean far away") << QPointF(2e10, -3e12) << 50.0 << false;
    QTest::newRow("just off the field") << QPointF(-60, 150) << 10.0 << false;
    QTest::newRow("huge spread") << QPointF(150, 150) << 4e9 << true;
}

void TestPrecision::overlayFarOff()
{
    QFETCH(QPointF, mean);
    QFETCH(double, longAxis);
    QFETCH(bool, crossShown);

    TTerrainPanel field;
    field.resize(300, 300);
    const QImage blank = field.grab().toImage();
    TPrecisionOverlay overlay(&field);
    overlay.setGeometry(1, 1, 298, 298);
    overlay.setMeasurement(mean, longAxis, 20, 10);
    const QImage image = field.grab().toImage();
    if (crossShown)
        QCOMPARE(image.pixel(mean.toPoint()), TPrecisionOverlay::colour().rgb());
    else
        QCOMPARE(image, blank);
}

QTEST_MAIN(TestPrecision)
#include "tst_precision.moc"
