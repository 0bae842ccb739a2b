// SPDX-License-Identifier: MIT
// The beacons on a real table, through the real window: known points taken
// in the precision panel calibrate displaced, turned virtual beacons; the
// millimetre grid and the precision map on the field.
#include "app/mainform.h"
#include "app/precision/TPrecisionPanel.h"
#include "field/TGridOverlay.h"
#include "field/TPrecisionMapOverlay.h"
#include "field/TShape.h"
#include "field/precisionmapimage.h"
#include "positioning/millimetres.h"
#include "positioning/positionreadout.h"
#include "support/beaconwindow.h"
#include "support/filedialogdriver.h"
#include "support/fsuid.h"
#include "support/modalcatcher.h"
#include "support/settingsfolder.h"
#include "support/testenv.h"
#include "virtualbeacon.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

using beacons::TableLayout;
using Points = std::vector<QPointF>;
// QTest::addColumn and QFETCH find a column's type through the metatype system, and
// refusedSetsChangeNothing has one column of each of these two types.
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(TableLayout)

namespace {

// Beacons a few centimetres outside the table's corners, each turned on its
// axis by a few steps: the bias a team meets on a real table.
const TableLayout Displaced{{-40, -40, 2}, {3040, -40, -3}};

// Spread over the table, off the edge between the beacons.
const std::vector<QPointF> KnownPoints{
    {500, 500}, {2500, 500}, {1500, 1000}, {700, 1700}, {2300, 1700}};
// None of these is among KnownPoints, so a calibration that fitted only its own points would show
// up as an error here.
const std::vector<QPointF> HeldOutPoints{{1000, 800}, {2000, 800},  {1500, 1500},
                                         {1200, 400}, {1800, 1900}, {2600, 1200}};
// Used from both sides: a calibrated reading must fall within this distance of the true point, and
// a reading taken after the calibration is lost must fall outside it.
constexpr double HeldOutToleranceMm = 15.0;

// Anchored at both ends, so the text must hold this line and nothing else, with whole millimetres
// and an ASCII minus. "x = 1497 mm, y = 1504 mm" gives 1497 and 1504; a decimal or an extra line
// of text gives no match.
const QRegularExpression MillimetreLine(QStringLiteral("^x = (-?\\d+) mm, y = (-?\\d+) mm$"));

std::optional<QPointF> millimetresIn(const QString &line)
{
    const QRegularExpressionMatch match = MillimetreLine.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return QPointF(match.captured(1).toDouble(), match.captured(2).toDouble());
}

// Straight-line distance in the unit of its arguments, which is millimetres for readings and
// pixels for the marker. From (1000, 800) to (1009, 812) it is 15, just inside HeldOutToleranceMm.
double distance(QPointF from, QPointF to)
{
    return std::hypot(from.x() - to.x(), from.y() - to.y());
}

} // namespace

// Each test gets its own beacons, window, folder and box catcher from init(), and cleanup() takes
// them down again. Only m_home lasts from one test to the next, so whatever a test leaves in the
// settings has to be overwritten by the following init().
class TestTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void calibratedFromKnownPoints();
    void calibrationKeptAndForgotten();
    void refusedSetsChangeNothing_data();
    void refusedSetsChangeNothing();
    void unreadableCalibration();
    void calibrationRefusedWrite();
    void gridOnTheField();
    void pointerAndClickInMillimetres();
    void clickWithoutTheGridKeepsTheTypedPosition_data();
    void clickWithoutTheGridKeepsTheTypedPosition();
    void precisionMapOnTheField();

private:
    // QVERIFY returns from the enclosing function without a value, so this helper has to be void,
    // unlike the bool helpers below, whose results the tests check themselves.
    void startForm() { QVERIFY(m_window->start()); }
    TMainForm *form() const { return m_window->form(); }
    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        return m_window->child<T>(name);
    }
    QWidget *terrain() const { return m_window->terrain(); }
    TShape *target() const { return child<TShape>(QStringLiteral("shTarget")); }
    QAction *action(const char *name) const { return m_window->action(name); }
    // Looked up afresh on each call, because tests close and restart the form and a kept pointer
    // could outlive its panel. It is null while the form has no such child, hence the
    // QTRY_VERIFY(panel()) after each actPrecision.
    TPrecisionPanel *panel() const { return form()->findChild<TPrecisionPanel *>(); }
    template <typename T = QWidget>
    T *inPanel(const char *name) const
    {
        // The panel must already be there: the result of panel() is used unchecked. The names are
        // those of the panel's own widgets, so a renamed widget comes back as null.
        return panel()->findChild<T *>(QString::fromLatin1(name));
    }
    QString panelLine(const char *name) const { return inPanel<QLabel>(name)->text(); }

    bool choose(const char *actionName) { return m_window->chooseFromField(actionName); }
    bool openLinkAndSweep() { return m_window->openLinkAndSweep(); }
    bool readOnce() { return m_window->readOnce(); }
    // The target at `mm` on the table, read once; its position in the
    // tooltip.
    std::optional<QPointF> readAt(QPointF mm);
    // Reads the target at each point, and adds it as a known point.
    bool addKnownPoints(const std::vector<QPointF> &points);
    bool calibrate();
    bool startLog(const QString &path);

    QString m_home;
    // Declared before m_window, which is built on it, so that even implicit destruction, in
    // reverse order of declaration, takes the window down first.
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    std::unique_ptr<BeaconWindow> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Owned by the test object through its parent, yet that object outlives every single test, so
    // cleanup() deletes the catcher by hand; otherwise those of earlier tests would still be
    // around in later ones.
    ModalCatcher *boxes = nullptr;
};

void TestTable::initTestCase()
{
    // The temporary home has to be in place before the application is initialised, so that
    // whatever settings are touched from then on are not the user's own.
    m_home = useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
}

void TestTable::init()
{
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
    // The displaced table is the default for all tests; those that need beacons at their nominal
    // places call setTable again before they read.
    m_beacons->setTable(Displaced);
    m_window = std::make_unique<BeaconWindow>(*m_beacons, m_home);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    boxes = new ModalCatcher(this);
    // Written anew for each test since m_home is shared: a calibration or a visible grid kept by
    // the test before would change the first readings and images of this one.
    QVERIFY(m_window->writeSettings());
}

void TestTable::cleanup()
{
    QToolTip::hideText();
    // The window goes before the beacons it was built on, and the temporary folder goes last,
    // after anything that may still have a log open in it.
    m_window.reset();
    delete boxes;
    boxes = nullptr;
    m_beacons.reset();
    m_dir.reset();
}

// Moves the virtual target, has the window read it once, then takes the position from what the
// user would see. The result is therefore rounded to whole millimetres. It is empty when the
// reading fails, the marker is hidden or the tooltip has no millimetre line.
std::optional<QPointF> TestTable::readAt(QPointF mm)
{
    m_beacons->setTargetMm(mm);
    if (!readOnce() || !target()->isVisible())
        return std::nullopt;
    // Section 1 onwards drops the tooltip's first line and keeps all the rest, so exactly one line
    // may follow the first for the anchored pattern to match.
    return millimetresIn(target()->toolTip().section(QLatin1Char('\n'), 1));
}

bool TestTable::addKnownPoints(const std::vector<QPointF> &points)
{
    for (QPointF point : points) {
        // The reading comes before the typing: the button pairs the typed true position with the
        // reading just taken, so each point must be read, typed and added before the next one is
        // read.
        if (!readAt(point))
            return false;
        inPanel<QLineEdit>("edTrueX")->setText(QString::number(point.x()));
        inPanel<QLineEdit>("edTrueY")->setText(QString::number(point.y()));
        QTest::mouseClick(inPanel<QAbstractButton>("btnAddPoint"), Qt::LeftButton);
    }
    // The panel's count is compared with this list alone, so the panel must hold no points
    // beforehand. Adding the five KnownPoints to an empty panel has to show 5.
    return panelLine("lblPoints") ==
           QStringLiteral("Points d'étalonnage : %1").arg(int(points.size()));
}

// True means that the button was enabled and clicked, not that a calibration came of it. A refused
// set also returns true; callers tell the outcome from the message boxes and the panel.
bool TestTable::calibrate()
{
    auto *button = inPanel<QAbstractButton>("btnCalibrate");
    if (!button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool TestTable::startLog(const QString &path)
{
    if (!choose("actPositionLog") || !answerFileDialog(QStringLiteral("PositionLogDialog"), path))
        return false;
    // Lets events still queued from the closing dialog run, so that the log is under way before
    // the caller's next reading.
    QCoreApplication::processEvents();
    return true;
}

// ------------------------------------------------------------ calibration

void TestTable::calibratedFromKnownPoints()
{
    startForm();
    QVERIFY(openLinkAndSweep());
    // Uncalibrated, displaced and turned beacons put the target far off.
    double worst = 0.0;
    // Only the worst of the six needs to be far off, since the bias differs over the table. The
    // limit of 30 mm is twice the tolerance asked for after calibration, so the later checks can't
    // pass on uncalibrated numbers.
    for (QPointF point : HeldOutPoints) {
        const std::optional<QPointF> shown = readAt(point);
        QVERIFY(shown);
        worst = std::max(worst, distance(*shown, point));
    }
    QVERIFY2(worst > 30.0, qPrintable(QString::number(worst)));

    QVERIFY(choose("actPrecision"));
    QTRY_VERIFY(panel());
    QVERIFY(addKnownPoints(KnownPoints));
    QVERIFY(calibrate());
    // A refused calibration or a failed save puts up a box, so an empty list is the sign of
    // success.
    QVERIFY(boxes->boxes().isEmpty());
    // Where the beacons really stand, as the panel tells it.
    QVERIFY2(panelLine("lblBeaconA").startsWith(QStringLiteral("Balise A : x = −")),
             qPrintable(panelLine("lblBeaconA")));
    // The true places are x = -40 and x = 3040; the prefixes fix the sign of the one and the
    // leading digits of the other, leaving the last digits to the fit. The panel writes a
    // typographic minus, unlike the tooltip.
    QVERIFY2(panelLine("lblBeaconB").startsWith(QStringLiteral("Balise B : x = 30")),
             qPrintable(panelLine("lblBeaconB")));
    // With the French decimal comma, "0," admits any residual below one.
    QVERIFY(panelLine("lblResidual").startsWith(QStringLiteral("Résidu : 0,")));
    QVERIFY(action("actForgetCalibration")->isEnabled());

    const QString logPath = m_dir->filePath(QStringLiteral("positions.csv"));
    // Started only after the calibration and the known points, so that the log holds the held-out
    // readings and nothing else.
    QVERIFY(startLog(logPath));
    const QPoint origin(form()->originX(), form()->originY());
    // The nominal 3000 mm between the beacons span baseline() pixels. With a baseline of 600
    // pixels the scale would be 0.2, and a point at x = 500 mm would stand 100 pixels right of the
    // origin.
    const double pixelsPerMm = form()->baseline() / 3000.0;
    for (QPointF point : HeldOutPoints) {
        const std::optional<QPointF> shown = readAt(point);
        QVERIFY(shown);
        QVERIFY2(distance(*shown, point) <= HeldOutToleranceMm,
                 qPrintable(QStringLiteral("%1,%2 shown at %3,%4")
                                .arg(point.x())
                                .arg(point.y())
                                .arg(shown->x())
                                .arg(shown->y())));
        // The marker stands where the calibrated millimetres put it.
        const QPointF expected = QPointF(origin) + *shown * pixelsPerMm;
        // The marker's centre is a whole pixel and the shown millimetres are rounded, so the two
        // can differ by a fraction of a pixel on each axis.
        QVERIFY(distance(QPointF(target()->centre()), expected) <= 1.5);
    }

    // The log's millimetres are the calibrated ones; its bytes are what the
    // beacons sent.
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header line and one row for each held-out point: 7 lines for 6 points.
    QCOMPARE(lines.size(), int(HeldOutPoints.size()) + 1);
    for (int i = 0; i < int(HeldOutPoints.size()); ++i) {
        const QStringList fields = lines[i + 1].split(QLatin1Char(','));
        QCOMPARE(fields.size(), 16);
        const QPointF logged(fields[7].toDouble(), fields[8].toDouble());
        QVERIFY(distance(logged, HeldOutPoints[i]) <= HeldOutToleranceMm);
        // Computed from A's real, displaced and turned pose, not from the calibrated one: the
        // calibration corrects the position and must leave the raw byte in the log as it came.
        const quint8 byteA = beacons::angleByteFor(beacons::Side::A, Displaced.a, HeldOutPoints[i]);
        QCOMPARE(fields[1].toInt(), int(byteA));
    }
}

void TestTable::calibrationKeptAndForgotten()
{
    startForm();
    QVERIFY(openLinkAndSweep());
    const QPointF probe = HeldOutPoints[2];
    const std::optional<QPointF> before = readAt(probe);
    QVERIFY(before);
    // The whole text is kept, since after forgetting the calibration the tooltip must be the same
    // to the letter, not merely close.
    const QString nominalTooltip = target()->toolTip();

    QVERIFY(choose("actPrecision"));
    QTRY_VERIFY(panel());
    QVERIFY(addKnownPoints(KnownPoints));
    QVERIFY(calibrate());
    const std::optional<QPointF> calibrated = readAt(probe);
    QVERIFY(calibrated && distance(*calibrated, probe) <= HeldOutToleranceMm);
    const QString calibratedTooltip = target()->toolTip();
    const QString beaconA = panelLine("lblBeaconA");

    // A new start keeps the calibration.
    m_window->close();
    // Opened only after close(), so that it sees what the window has left on disk. The stored
    // count is that of the five KnownPoints.
    QSettings stored(m_window->settingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Etalonnage/Points")).toInt(), 5);
    startForm();
    QVERIFY(openLinkAndSweep());
    QVERIFY(readAt(probe));
    // Same target, same bytes and same stored calibration must give the same text; a value cut
    // short when saved could shift it by a millimetre.
    QCOMPARE(target()->toolTip(), calibratedTooltip);
    QVERIFY(choose("actPrecision"));
    QTRY_VERIFY(panel());
    QCOMPARE(panelLine("lblBeaconA"), beaconA);
    // The known points were the last session's: none now.
    QCOMPARE(panelLine("lblPoints"), QStringLiteral("Points d'étalonnage : 0"));

    // Forgotten: the numbers of before, now and at the next start.
    QVERIFY(choose("actForgetCalibration"));
    QVERIFY(!action("actForgetCalibration")->isEnabled());
    // isHidden() tells whether the label itself was hidden, whereas isVisible() would also be
    // false for a label whose parent is not on screen.
    QVERIFY(inPanel<QLabel>("lblBeaconA")->isHidden());
    QVERIFY(readAt(probe));
    QCOMPARE(target()->toolTip(), nominalTooltip);
    // The second restart shows that the calibration is gone from the settings too, not only from
    // the running form.
    m_window->close();
    startForm();
    QVERIFY(openLinkAndSweep());
    QVERIFY(readAt(probe));
    QCOMPARE(target()->toolTip(), nominalTooltip);
}

// In the first row A at (0, 0) sees all three points at 45 degrees, while B at (3000, 0) sees them
// at about 11, 27 and 45 degrees. B's bearings differ and A's don't, so the refusal must name A.
void TestTable::refusedSetsChangeNothing_data()
{
    QTest::addColumn<TableLayout>("table");
    QTest::addColumn<Points>("points");
    // A word the message must contain, so that each row is refused for its own reason and not for
    // some other.
    QTest::addColumn<QString>("why");

    // A sees all three along one line: where along it A stands, nothing says.
    QTest::newRow("three points on one bearing of A")
        << TableLayout{{0, 0, 0}, {3000, 0, 0}} << Points{{500, 500}, {1000, 1000}, {1500, 1500}}
        << QStringLiteral("balise A");
    // Displaced beacons still see a point on the edge, and place it.
    QTest::newRow("a point on the edge between the beacons")
        << Displaced << Points{{700, 700}, {1500, 0}} << QStringLiteral("bord");
}

void TestTable::refusedSetsChangeNothing()
{
    QFETCH(TableLayout, table);
    QFETCH(Points, points);
    QFETCH(QString, why);

    // Replaces the table set by init() before anything is read, so the reading before and the one
    // after are taken with the same beacons.
    m_beacons->setTable(table);
    startForm();
    QVERIFY(openLinkAndSweep());
    QVERIFY(readAt({1500, 1500}));
    const QString tooltip = target()->toolTip();
    QVERIFY(choose("actPrecision"));
    QTRY_VERIFY(panel());
    QVERIFY(addKnownPoints(points));
    // The button has to be enabled even for these sets: the refusal comes as a box after the
    // click.
    QVERIFY(calibrate());
    QTRY_COMPARE(boxes->boxes().size(), 1);
    QVERIFY2(boxes->boxes().front().text.contains(why), qPrintable(boxes->boxes().front().text));
    QVERIFY(!action("actForgetCalibration")->isEnabled());
    QVERIFY(inPanel<QLabel>("lblBeaconA")->isHidden());
    // The same point as before, since the tooltips can only be compared for the same target. Equal
    // text shows that the refused set left the positions alone.
    QVERIFY(readAt({1500, 1500}));
    QCOMPARE(target()->toolTip(), tooltip);
    QSettings stored(m_window->settingsFile(), QSettings::IniFormat);
    QVERIFY(!stored.contains(QStringLiteral("Etalonnage/Points")));
}

void TestTable::unreadableCalibration()
{
    // The point count is a valid number but a coordinate is not, so the entry is there and can't
    // be used.
    QVERIFY(m_window->writeSettings("[Etalonnage]\nPoints=5\nBeaconAX=abc\n"));
    startForm();
    QVERIFY(openLinkAndSweep());
    // Beacons at their nominal places, so that uncalibrated positions are right: from both corners
    // (1500, 1500) lies at 45 degrees, and the test expects it back to the millimetre.
    m_beacons->setTable(TableLayout{{0, 0, 0}, {3000, 0, 0}});
    const std::optional<QPointF> shown = readAt({1500, 1500});
    QVERIFY(shown);
    // Reported once, and the beacons stand where the distance puts them.
    QTRY_COMPARE(boxes->boxes().size(), 1);
    QVERIFY(boxes->boxes().front().text.contains(QStringLiteral("illisible")));
    QCOMPARE(*shown, QPointF(1500, 1500));
    // A second reading must not bring up the message again.
    QVERIFY(readAt({1000, 1000}));
    QCOMPARE(boxes->boxes().size(), 1);
}

void TestTable::calibrationRefusedWrite()
{
    startForm();
    QVERIFY(openLinkAndSweep());
    QVERIFY(choose("actPrecision"));
    QTRY_VERIFY(panel());
    QVERIFY(addKnownPoints(KnownPoints));
    QFile stored(m_window->settingsFile());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    // Closed here so that the same QFile can be opened again below; open() fails on a file that is
    // already open.
    stored.close();

    const QString folder = QFileInfo(m_window->settingsFile()).absolutePath();
    // The folder is locked, not the file, after the known points are in and the contents are
    // noted, so the save after calibrate() is the one that fails.
    QVERIFY(setSettingsFolderWritable(m_home, folder, false));
    {
        // As an ordinary user: root would write through the folder's mode.
        FsUidGuard unprivileged;
        QVERIFY(calibrate());
        // Waited for inside the block, while the process still has no right to write. The guard
        // ends with the block, so the folder is unlocked with the original rights.
        QTRY_COMPARE(boxes->boxes().size(), 1);
    }
    QVERIFY(setSettingsFolderWritable(m_home, folder, true));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), before);

    // In force for this run all the same, and said so.
    QVERIFY(action("actForgetCalibration")->isEnabled());
    QVERIFY(!inPanel<QLabel>("lblBeaconA")->isHidden());
    const std::optional<QPointF> shown = readAt(HeldOutPoints[0]);
    QVERIFY(shown && distance(*shown, HeldOutPoints[0]) <= HeldOutToleranceMm);
    // Not kept: the next start has none.
    m_window->close();
    startForm();
    QVERIFY(openLinkAndSweep());
    const std::optional<QPointF> nominal = readAt(HeldOutPoints[0]);
    // The opposite check to the one before: the nominal poses must put this point outside the
    // tolerance, or the loss of the calibration would not show.
    QVERIFY(nominal && distance(*nominal, HeldOutPoints[0]) > HeldOutToleranceMm);
    QVERIFY(!action("actForgetCalibration")->isEnabled());
}

// ------------------------------------------------------------ the field

void TestTable::gridOnTheField()
{
    startForm();
    // The reference for the whole test: the grid must change this image when on and restore it
    // exactly when off.
    const QImage plain = terrain()->grab().toImage();
    auto *grid = child<TGridOverlay>(QStringLiteral("GridOverlay"));
    QVERIFY(!grid->isVisible());

    QVERIFY(choose("actGrid"));
    QVERIFY(action("actGrid")->isChecked());
    QVERIFY(grid->isVisible());
    const QImage withGrid = terrain()->grab().toImage();
    QVERIFY(withGrid != plain);
    // A 500 mm line crosses the field at x = 500 mm from beacon A's centre.
    const double pixelsPerMm = form()->baseline() / 3000.0;
    // With a baseline of 600 pixels this is 100 pixels right of the origin. The same pixel is pure
    // black in the plain image, so any brightness found there comes from the grid.
    const int column = form()->originX() + int(std::round(500 * pixelsPerMm));
    const int row = terrain()->height() - 20;
    QVERIFY(qGray(withGrid.pixel(column, row)) > 60);
    QCOMPARE(plain.pixel(column, row), qRgb(0, 0, 0));
    QVERIFY(withGrid.save(m_dir->filePath(QStringLiteral("grid.png"))));

    // Kept for the next start; off again, the field is as it was.
    m_window->close();
    startForm();
    QVERIFY(action("actGrid")->isChecked());
    QVERIFY(child<TGridOverlay>(QStringLiteral("GridOverlay"))->isVisible());
    QVERIFY(choose("actGrid"));
    QCOMPARE(terrain()->grab().toImage(), plain);
    QSettings stored(m_window->settingsFile(), QSettings::IniFormat);
    // A missing key would also read as false, so its presence is checked before its value.
    QVERIFY(stored.contains(QStringLiteral("Terrain/ShowGrid")));
    QVERIFY(!stored.value(QStringLiteral("Terrain/ShowGrid")).toBool());
}

void TestTable::pointerAndClickInMillimetres()
{
    startForm();
    QVERIFY(choose("actGrid"));
    const double pixelsPerMm = form()->baseline() / 3000.0;
    const QPoint at(form()->originX() + int(std::round(1200 * pixelsPerMm)),
                    form()->originY() + int(std::round(800 * pixelsPerMm)));
    // Sent to the form's window, not to the field, so the event takes the normal path to whatever
    // lies under the pointer; hence the mapping to form coordinates.
    QTest::mouseMove(form()->windowHandle(), terrain()->mapTo(form(), at));
    const QImage pointed = terrain()->grab().toImage();
    // The pointer's position shows in the bottom-right corner.
    const QRect corner(terrain()->width() - 60, terrain()->height() - 16, 50, 12);
    // One bright pixel is enough: the test asks that something is written in the corner, not what
    // it says.
    bool lit = false;
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x)
            lit = lit || qGray(pointed.pixel(x, y)) > 150;
    QVERIFY(lit);

    // With the precision panel open, a click fills the true position.
    QVERIFY(choose("actPrecision"));
    QTRY_VERIFY(panel());
    QTest::mouseClick(form()->windowHandle(), Qt::LeftButton, {}, terrain()->mapTo(form(), at));
    const double x = inPanel<QLineEdit>("edTrueX")->text().toDouble();
    const double y = inPanel<QLineEdit>("edTrueY")->text().toDouble();
    // Within a pixel of the point.
    QVERIFY2(std::abs(x - 1200) <= 1 / pixelsPerMm && std::abs(y - 800) <= 1 / pixelsPerMm,
             qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

void TestTable::clickWithoutTheGridKeepsTheTypedPosition_data()
{
    QTest::addColumn<bool>("shownBefore");

    QTest::newRow("never shown") << false;
    QTest::newRow("shown, then hidden") << true;
}

void TestTable::clickWithoutTheGridKeepsTheTypedPosition()
{
    QFETCH(bool, shownBefore);

    startForm();
    if (shownBefore) {
        // Two choices switch the grid on and off again, so the overlay has been shown once and is
        // hidden at the click.
        QVERIFY(choose("actGrid"));
        QVERIFY(choose("actGrid"));
    }
    QVERIFY(!action("actGrid")->isChecked());
    QVERIFY(choose("actPrecision"));
    QTRY_VERIFY(panel());
    auto *typedX = inPanel<QLineEdit>("edTrueX");
    auto *typedY = inPanel<QLineEdit>("edTrueY");
    // Typed values far from the 1200 and 800 clicked below, so that a click which filled the
    // fields would be noticed.
    QTest::keyClicks(typedX, QStringLiteral("1497"));
    QTest::keyClicks(typedY, QStringLiteral("1504"));

    const double pixelsPerMm = form()->baseline() / 3000.0;
    const QPoint at(form()->originX() + int(std::round(1200 * pixelsPerMm)),
                    form()->originY() + int(std::round(800 * pixelsPerMm)));
    QTest::mouseClick(form()->windowHandle(), Qt::LeftButton, {}, terrain()->mapTo(form(), at));
    QCOMPARE(typedX->text(), QStringLiteral("1497"));
    QCOMPARE(typedY->text(), QStringLiteral("1504"));
    QCOMPARE(boxes->boxes().size(), 0);
}

void TestTable::precisionMapOnTheField()
{
    startForm();
    const QImage plain = terrain()->grab().toImage();
    QVERIFY(choose("actPrecisionMap"));
    auto *map = child<TPrecisionMapOverlay>(QStringLiteral("PrecisionMapOverlay"));
    QVERIFY(map->isVisible());
    const QImage shaded = terrain()->grab().toImage();
    QVERIFY(shaded != plain);
    QVERIFY(shaded.save(m_dir->filePath(QStringLiteral("map.png"))));
    // Near the table's middle the bearings cross wide: a fine band, green;
    // along the edge between the beacons they are nearly parallel: hatched.
    const double pixelsPerMm = form()->baseline() / 3000.0;
    const QPoint middle(form()->originX() + int(1500 * pixelsPerMm),
                        form()->originY() + int(1000 * pixelsPerMm));
    // The expected band comes from the same function and nominal poses for a fresh form without
    // calibration, so the test follows the band limits if they change.
    const PrecisionBand band =
        precisionBandAt({1500, 1000}, RoundingSdSteps, RoundingSdSteps, nominalPoses(3000));
    QVERIFY(band != PrecisionBand::Beyond && band != PrecisionBand::NearlyParallel);
    // The band's shade over the black field.
    const QColor shade = precisionBandColour(band);
    const QRgb centre = shaded.pixel(middle);
    // Over black, a channel of 200 with alpha 128 comes out as 200 * 128 / 255 = 100. Two levels
    // of slack cover rounding in the painting.
    QVERIFY2(std::abs(qRed(centre) - shade.red() * shade.alpha() / 255) <= 2 &&
                 std::abs(qGreen(centre) - shade.green() * shade.alpha() / 255) <= 2,
             qPrintable(QString::number(centre, 16)));
    // Scans a 30-pixel stretch, 3 pixels below the line between the beacons. Hatching leaves gaps,
    // so a single magenta pixel is enough.
    int magenta = 0;
    for (int x = form()->originX() + 30; x < form()->originX() + 60; ++x) {
        const QRgb pixel = shaded.pixel(x, form()->originY() + 3);
        magenta += qRed(pixel) > 60 && qBlue(pixel) > 60 && qGreen(pixel) < 30;
    }
    QVERIFY(magenta > 0);

    QVERIFY(choose("actPrecisionMap"));
    QVERIFY(!map->isVisible());
    QCOMPARE(terrain()->grab().toImage(), plain);
}

// Creates the application object that initTestCase() reaches through qApp, then runs the slots.
// The class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestTable)
#include "tst_table.moc"
