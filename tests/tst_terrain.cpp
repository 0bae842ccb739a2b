// SPDX-License-Identifier: MIT
// The field on the real window: geometry kept in step with its size, the
// display step placing or hiding the target and drawing the bearing lines.
#include "app/fieldmenu/fieldimage.h"
#include "app/mainform.h"
#include "base/errors.h"
#include "field/TPaintBox.h"
#include "field/TShape.h"
#include "field/TTerrainPanel.h"
#include "support/modalcatcher.h"
#include "support/testenv.h"

#include <QApplication>
#include <QImage>
#include <QtTest>

#include <memory>

class TestTerrain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void designGeometry();
    void baselineFollowsTheWidth_data();
    void baselineFollowsTheWidth();
    void placesTheTarget_data();
    void placesTheTarget();
    void bothAnglesZeroLeavesTheDisplayUnchanged();
    void missingAngleHidesTheTarget_data();
    void missingAngleHidesTheTarget();
    void drawingShowsMarkersAndBearings();
    void resizeErasesTheBearingLines();
    void controlsStayOutOfTheFieldsPicture();

private:
    TShape *shape(const char *name) const
    {
        return form->findChild<TShape *>(QString::fromLatin1(name));
    }
    TPaintBox *paintBox() const { return form->findChild<TPaintBox *>(QStringLiteral("PaintBox")); }
    QWidget *terrain() const { return form->findChild<QWidget *>(QStringLiteral("pnlTerrain")); }

    std::unique_ptr<TMainForm> form;
    ModalCatcher *boxes = nullptr;
};

void TestTerrain::initTestCase()
{
    useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
}

void TestTerrain::init()
{
    boxes = new ModalCatcher(this);
    form = std::make_unique<TMainForm>();
    form->startUp();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestTerrain::cleanup()
{
    form.reset();
    delete boxes;
    boxes = nullptr;
}

void TestTerrain::designGeometry()
{
    QCOMPARE(form->baseline(), 401.0f);
    QCOMPARE(form->originX(), 30);
    QCOMPARE(form->originY(), 28);
    QCOMPARE(terrain()->size(), QSize(467, 652));
}

void TestTerrain::baselineFollowsTheWidth_data()
{
    QTest::addColumn<int>("widthChange");
    QTest::addColumn<float>("baseline");
    QTest::addColumn<int>("beaconBLeft");
    QTest::newRow("wider by 100") << 100 << 501.0f << 509;
    // Terrain 40 wide: B's marker at 40 - 13 - 45 = -18 stands left of A's.
    QTest::newRow("narrowed past beacon A") << -427 << 26.0f << -18;
}

void TestTerrain::baselineFollowsTheWidth()
{
    QFETCH(int, widthChange);
    QFETCH(float, baseline);
    QFETCH(int, beaconBLeft);

    form->resize(form->width() + widthChange, form->height());
    QTRY_COMPARE(shape("shBeaconB")->Left(), beaconBLeft);
    QCOMPARE(form->baseline(), baseline);
    QCOMPARE(form->originX(), 30);
    QCOMPARE(form->originY(), 28);
    QCOMPARE(shape("shBeaconA")->Left(), 8);
}

void TestTerrain::placesTheTarget_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::newRow("100, 100") << 100 << 100 << 216 << 215;
    QTest::newRow("on beacon B") << 0 << 100 << 417 << 14;
    QTest::newRow("on beacon A") << 100 << 0 << 16 << 14;
    QTest::newRow("200, 100") << 200 << 100 << 16 << 415;
    QTest::newRow("left of A") << 210 << 100 << -18 << 449;
    QTest::newRow("above the field") << 220 << 220 << 216 << -1252;
    QTest::newRow("133, 67") << 133 << 67 << 117 << 188;
    // Parallel bearings: Ry beyond the 32-bit range is held at its bound.
    QTest::newRow("parallel") << 200 << 200 << 216 << std::numeric_limits<int>::min() + 14;
    // Parallel bearings far below and to the right: both held at the top bound,
    // and the centre the lines run to stays in range too.
    QTest::newRow("parallel, far right")
        << 146 << 254 << std::numeric_limits<int>::max() << std::numeric_limits<int>::max();
}

void TestTerrain::placesTheTarget()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, left);
    QFETCH(int, top);

    form->ShowPosition(quint8(a), quint8(b));
    TShape *target = shape("shTarget");
    QCOMPARE(target->Left(), left);
    QCOMPARE(target->Top(), top);
    QVERIFY(target->isVisible());
    // Both lines end at the marker's centre.
    const QVector<QLine> lines = paintBox()->lines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].p1(), shape("shBeaconA")->centre());
    QCOMPARE(lines[1].p1(), shape("shBeaconB")->centre());
    QCOMPARE(lines[0].p2(), target->centre());
    QCOMPARE(lines[1].p2(), target->centre());
}

void TestTerrain::bothAnglesZeroLeavesTheDisplayUnchanged()
{
    form->ShowPosition(quint8(133), quint8(67));
    TShape *target = shape("shTarget");
    const QVector<QLine> linesBefore = paintBox()->lines();

    try {
        form->ShowPosition(quint8(0), quint8(0));
        QFAIL("no error for 0/0");
    } catch (const EFloatError &e) {
        QCOMPARE(e.message(), QStringLiteral("Opération en virgule flottante incorrecte"));
    }
    QCOMPARE(target->Left(), 117);
    QCOMPARE(target->Top(), 188);
    QVERIFY(target->isVisible());
    QCOMPARE(paintBox()->lines(), linesBefore);
}

void TestTerrain::missingAngleHidesTheTarget_data()
{
    QTest::addColumn<bool>("hasA");
    QTest::addColumn<bool>("hasB");
    QTest::newRow("A missing") << false << true;
    QTest::newRow("B missing") << true << false;
    QTest::newRow("both missing") << false << false;
}

void TestTerrain::missingAngleHidesTheTarget()
{
    QFETCH(bool, hasA);
    QFETCH(bool, hasB);
    form->ShowPosition(quint8(100), quint8(100));
    QVERIFY(shape("shTarget")->isVisible());

    form->ShowPosition(hasA ? std::optional<quint8>(100) : std::nullopt,
                       hasB ? std::optional<quint8>(100) : std::nullopt);
    QVERIFY(!shape("shTarget")->isVisible());
    QVERIFY(paintBox()->lines().isEmpty());
    // The same values stay on the marker; it is only hidden.
    QCOMPARE(shape("shTarget")->Left(), 216);
}

static bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// Whether a red pixel lies within one pixel of the point.
static bool redNear(const QImage &image, QPoint at)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (isRed(image.pixel(at + QPoint(dx, dy))))
                return true;
    return false;
}

void TestTerrain::drawingShowsMarkersAndBearings()
{
    form->ShowPosition(quint8(100), quint8(100));
    const QImage image = terrain()->grab().toImage();
    QCOMPARE(image.size(), QSize(467, 652));

    // The red disc at the computed centre (30 + 200, 28 + 201).
    QVERIFY(isRed(image.pixel(230, 229)));
    QVERIFY(isRed(image.pixel(230 + 10, 229)));
    // Along both bearing lines, away from the markers.
    for (double t : {0.3, 0.5, 0.7}) {
        QVERIFY2(redNear(image, QPoint(qRound(30 + t * 200), qRound(28 + t * 201))),
                 "bearing from A");
        QVERIFY2(redNear(image, QPoint(qRound(431 - t * 201), qRound(28 + t * 201))),
                 "bearing from B");
    }
    // The field is black away from everything.
    QCOMPARE(image.pixel(300, 500), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(60, 400), qRgb(0, 0, 0));
    // Beacon markers are filled with the tooltip yellow, outlines clear while
    // not sweeping.
    QCOMPARE(image.pixel(14, 28), qRgb(255, 255, 225));
    QCOMPARE(image.pixel(450, 28), qRgb(255, 255, 225));
}

void TestTerrain::resizeErasesTheBearingLines()
{
    form->ShowPosition(quint8(100), quint8(100));
    QCOMPARE(paintBox()->lines().size(), 2);

    form->resize(form->width() + 100, form->height());
    QTRY_COMPARE(form->baseline(), 501.0f);
    const QImage image = terrain()->grab().toImage();

    // No pixel of either old line is left, away from the marker that stays.
    const QPoint target(230, 229);
    const QPoint oldStarts[] = {{30, 28}, {431, 28}};
    for (const QPoint start : oldStarts) {
        for (int step = 1; step < 20; ++step) {
            const double t = step / 20.0;
            const QPoint at(qRound(start.x() + t * (target.x() - start.x())),
                            qRound(start.y() + t * (target.y() - start.y())));
            if ((at - target).manhattanLength() < 30 || (at - start).manhattanLength() < 30)
                continue;
            QVERIFY2(!redNear(image, at),
                     qPrintable(QStringLiteral("red left at (%1, %2)").arg(at.x()).arg(at.y())));
        }
    }
    QVERIFY(!shape("shTarget")->isHidden());
    QVERIFY(isRed(image.pixel(target)));
}

void TestTerrain::controlsStayOutOfTheFieldsPicture()
{
    // A bar laid over the field, as the session's is, and a marker that is
    // part of the field.
    TTerrainPanel field;
    field.resize(200, 150);
    auto *bar = new QWidget(&field);
    bar->setAutoFillBackground(true);
    QPalette green = bar->palette();
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    bar->setPalette(green);
    bar->setGeometry(0, 120, 200, 30);
    TTerrainPanel::markAsControl(bar);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));

    const QImage picture = fieldImage(field, QStringLiteral("légende"));
    QCOMPARE(picture.width(), field.width());
    QCOMPARE(picture.pixel(100, 135), qRgb(0, 0, 0));
    // The bar is still on screen.
    QVERIFY(bar->isVisible());
    QCOMPARE(field.grab().toImage().pixel(100, 135), qRgb(0, 255, 0));
    // Without the mark, it would be in the picture.
    bar->setProperty("orvelaFieldControl", false);
    QCOMPARE(fieldImage(field, QStringLiteral("légende")).pixel(100, 135), qRgb(0, 255, 0));
}

QTEST_MAIN(TestTerrain)
#include "tst_terrain.moc"
