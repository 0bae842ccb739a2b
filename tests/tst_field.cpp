// SPDX-License-Identifier: MIT
// The field's extras: the target's position and angles in its marker's
// tooltip, the trail of past positions, the CSV position log and the distance
// between the beacons, from the pure parts to the real window read by virtual
// beacons on real ptys.
#include "app/mainform.h"
#include "app/precision/TPrecisionPanel.h"
#include "base/errors.h"
#include "console/qvConsole.h"
#include "field/TPrecisionOverlay.h"
#include "field/TShape.h"
#include "field/TTrailOverlay.h"
#include "positioning/TPositionLog.h"
#include "positioning/TTrail.h"
#include "positioning/positionreadout.h"
#include "positioning/triangulation.h"
#include "support/beaconwindow.h"
#include "support/eventloop.h"
#include "support/filedialogdriver.h"
#include "support/fsuid.h"
#include "support/menudriver.h"
#include "support/modalcatcher.h"
#include "support/openfiles.h"
#include "support/settingsfolder.h"
#include "support/testenv.h"
#include "virtualbeacon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

using beacons::FieldPoint;
using beacons::Side;
using Angle = std::optional<quint8>;
using Placed = std::optional<QPoint>;
using Millimetres = std::optional<QPointF>;
using Content = std::optional<QByteArray>;
using Ms = std::optional<double>;

// QtTest carries data columns through QVariant, so each of these optionals must be declared to the
// meta-type system, at global scope, before a test uses it in addColumn or QFETCH. The empty
// optional stands for something other than a default value: no angle read, no place on the field,
// no millimetres, no file at all, no reply time.
Q_DECLARE_METATYPE(Angle)
Q_DECLARE_METATYPE(Placed)
Q_DECLARE_METATYPE(Millimetres)
Q_DECLARE_METATYPE(Content)
Q_DECLARE_METATYPE(Ms)

namespace {

// The window's texts are compared letter for letter, accents and the single "…" character
// included, so a change of wording in the application has to be repeated here.
const QString ApplicationTitle = QStringLiteral("Démonstration balises laser");
const QString ShowTrailText = QStringLiteral("Afficher la trace");
const QString ClearTrailText = QStringLiteral("Effacer la trace");
// Doubles as the sign that no log is running: while one is, the same menu item reads "Arrêter
// l'enregistrement…" with the file's name.
const QString StartLogText = QStringLiteral("Enregistrer les positions…");
const QString RecordSessionText = QStringLiteral("Enregistrer la session…");
const QString ReplaySessionText = QStringLiteral("Rejouer une session…");
// Sixteen columns, hence fifteen commas in every full line expected below. The line end is left
// out, so each use adds its own.
const QString Header =
    QStringLiteral("time,byte_a,byte_b,angle_a_deg,angle_b_deg,x_px,y_px,x_mm,y_mm,t_a_ms,t_b_ms,"
                   "xf_mm,yf_mm,vx_mm_s,vy_mm_s,rejected");
const QString BaselineText = QStringLiteral("Distance entre les balises…");
const QString PrecisionText = QStringLiteral("Mesurer la précision");
const QString OtherFormat =
    QStringLiteral("Le fichier %1 n'est pas un journal de positions de ce format");

// An object name, not a visible text: the button is looked up by it.
const QString ReadSingleButton = QStringLiteral("RzButton4");

// Targets of the virtual beacons and the bytes they read there.
const FieldPoint FirstTarget{0.5, 0.5};        // 100, 100
// Coordinates are fractions of the distance between the beacons, from beacon A: 0.2523 × 3000 mm
// is about 757 mm and 0.4343 × 3000 mm about 1303 mm. Seen from A the bearing is atan(0.4343 /
// 0.2523), about 59.85°, which is 133 steps of 0.45°; from B it is atan(0.4343 / 0.7477), about
// 30.15°, or 67 steps.
const FieldPoint SecondTarget{0.2523, 0.4343}; // 133, 67

// The tooltip at those targets, with the default distance of 3000 mm.
const QString FirstReadout =
    QStringLiteral("x = 200 px, y = 201 px — A = 45,00°, B = 45,00°\nx = 1500 mm, y = 1500 mm");
// One angle step is 0.45°, so 133 gives 59,85° and 67 gives 30,15°. The tooltip uses a decimal
// comma, unlike the log, which needs the comma as its separator.
const QString SecondReadout =
    QStringLiteral("x = 101 px, y = 174 px — A = 59,85°, B = 30,15°\nx = 757 mm, y = 1303 mm");

// Gives the empty angle its exact type. A data row's `<<` registers the type it is handed, and a
// bare std::nullopt would not match a column declared as Angle.
Angle none()
{
    return std::nullopt;
}

// Wraps a plain int literal as an Angle for the same reason: the int itself would not match the
// column's type. The value is narrowed to eight bits, so callers stay within 0 to 255.
Angle byte(int value)
{
    return quint8(value);
}

// Tests the hue and not the brightness, because a faded dot over black keeps the proportions of
// 255, 190, 0. At an alpha of 32 it is still about 32, 24, 0 and passes; black fails on green, and
// so does a pure red marker.
bool isTrailDot(QRgb pixel)
{
    return qBlue(pixel) == 0 && qGreen(pixel) > 0 && qRed(pixel) > qGreen(pixel);
}

// The thresholds leave room for slight blending at the marker's edge. A trail dot cannot pass:
// once its red exceeds 200, its green is near 150 or more.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// The field's background, opaque, so that it can be compared with whole pixels of a grabbed image.
const QRgb Black = qRgb(0, 0, 0);

// A file that cannot be opened reads as empty bytes, the same as an empty file. Comparisons
// therefore mean something only where content is expected.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empty parts are dropped, so the final line end adds no entry: a log with its header and one
// reading counts two lines.
QStringList fileLines(const QString &path)
{
    return QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// One pair of virtual beacons and one window fixture serve the whole run, while the form, the
// temporary folder and the box catcher last for a single data row. QtTest finds the private slots
// by name, pairs each `_data` slot with its test, and runs them in declaration order. The first
// group calls the formatting, trail and log classes directly; the second starts the form and
// drives it through its menu, its button or ShowPosition. Settings have to be written before
// startForm(), as the form takes them at its start.
class TestField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Pure parts.
    void readout_data();
    void readout();
    void trailKeepsTheLastHundred_data();
    void trailKeepsTheLastHundred();
    void olderDotsFainter_data();
    void olderDotsFainter();
    void logLine_data();
    void logLine();
    void logLineFiltered_data();
    void logLineFiltered();
    void logFileAppends_data();
    void logFileAppends();
    void logFileRefused_data();
    void logFileRefused();
    void logFileFullDisk();
    void logFileOfAnotherFormat_data();
    void logFileOfAnotherFormat();

    // The real window.
    void readoutInTheMarkersTooltip_data();
    void readoutInTheMarkersTooltip();
    void menuOpensOnTheFieldOnly_data();
    void menuOpensOnTheFieldOnly();
    void trailShownOnlyWhenAsked();
    void trailKeptThroughResize();
    void trailChoiceRemembered_data();
    void trailChoiceRemembered();
    void trailChoiceRefusedWrite();
    void positionLogOfReadings();
    void logItemNamesTheFile_data();
    void logItemNamesTheFile();
    void positionLogRefused_data();
    void positionLogRefused();
    void positionLogOnAFullDisk();
    void onlyCompletedDisplayStepsAreLogged();
    void positionLogOfAnotherFormat();
    void distanceInTheTooltip_data();
    void distanceInTheTooltip();
    void distanceFromTheMenu();
    void distanceRefusedWrite();
    void precisionOfAStillTarget();
    void precisionFollowsAResize();
    void choiceDuringAReadingWaitsForItsEnd_data();
    void choiceDuringAReadingWaitsForItsEnd();
    void precisionOfNoisyBeacons();

private:
    QString settingsFile() const { return m_window->settingsFile(); }
    // QVERIFY returns from this helper only. A failure marks the test as failed, but the calling
    // test goes on to its next line.
    void writeSettings(const QByteArray &extra = {}) { QVERIFY(m_window->writeSettings(extra)); }
    // The settings' folder closed to writes, for its owner and for others:
    // a write is refused to an ordinary user, and to root under FsUidGuard.
    void setSettingsWritable(bool writable);
    // Comes before any use of form() or of the widgets looked up in it, and again after
    // m_window->close() when a test checks what a restart remembers. As in writeSettings, a
    // failure here does not stop the caller.
    void startForm() { QVERIFY(m_window->start()); }
    TMainForm *form() const { return m_window->form(); }
    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        // Widgets are found by object name, so renaming one in the form breaks the tests that use
        // it. T is needed where the caller reaches members of a concrete class, such as
        // TShape::centre().
        return m_window->child<T>(name);
    }
    QWidget *terrain() const { return m_window->terrain(); }
    TShape *target() const { return child<TShape>(QStringLiteral("shTarget")); }
    TTrailOverlay *overlay() const { return child<TTrailOverlay>(QStringLiteral("TrailOverlay")); }
    QMenu *menu() const { return m_window->fieldMenu(); }
    QAction *action(const char *name) const { return m_window->action(name); }
    // A grab paints the field together with its children, so the picture holds the marker, the
    // trail and the precision drawing as stacked on screen. Tests index it with field coordinates
    // directly, which takes one image pixel per field pixel.
    QImage grabTerrain() const { return terrain()->grab().toImage(); }
    // The target's centre on the field for a pair of angle bytes.
    QPoint centreFor(int a, int b) const;

    void rightClick(QWidget *widget, QPoint at) { m_window->rightClick(widget, at); }
    bool openMenu(QPoint onTerrain = QPoint(300, 500))
    {
        return m_window->openFieldMenu(onTerrain);
    }
    bool choose(const char *actionName) { return m_window->chooseFromField(actionName); }
    // Starts the position log from the field's menu, answering its file
    // dialog with `path` (cancelling it when empty).
    bool chooseLogFile(const QString &path);
    // The distance dialog, opened from the field's menu.
    QInputDialog *openDistanceDialog();
    // The second line of the target's tooltip.
    QString millimetreLine() const { return target()->toolTip().section(QLatin1Char('\n'), 1); }
    // The precision panel, opened from the field's menu; null once closed.
    TPrecisionPanel *precisionPanel() const { return form()->findChild<TPrecisionPanel *>(); }
    TPrecisionOverlay *precisionOverlay() const
    {
        return child<TPrecisionOverlay>(QStringLiteral("PrecisionOverlay"));
    }
    QString panelLine(const char *name) const
    {
        // Needs the panel open and a label of that name: neither pointer is checked before use.
        return precisionPanel()->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }

    bool openLinkAndSweep() { return m_window->openLinkAndSweep(); }
    bool press(const QString &name) { return m_window->press(name); }
    // One reading by the button, of the target the beacons see.
    bool readOnce() { return m_window->readOnce(); }

    // The temporary configuration folder, kept because both the window fixture and the change of
    // the folder's permissions need it.
    QString m_home;
    // Declared ahead of m_window, which is built from it: members are destroyed in reverse order,
    // so the beacons outlast the window.
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    std::unique_ptr<BeaconWindow> m_window;
    // A new empty folder for every data row, so that no log file is found by the next row.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Created in init() and deleted in cleanup(), which restarts its list of message boxes: a
    // count of one means one box in this row, not in the whole run.
    ModalCatcher *boxes = nullptr;
};

void TestField::initTestCase()
{
    // The temporary home is set up before the application is initialised and before the window
    // fixture is built, so that both work with it from the start.
    m_home = useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
    m_window = std::make_unique<BeaconWindow>(*m_beacons, m_home);
    // The fixture's targets read as the bytes the expected lines use.
    QCOMPARE(beacons::angleByteFor(Side::A, SecondTarget), quint8(133));
    // The second half of the pair (133, 67). If the fixture's geometry changed, the run would stop
    // here instead of failing on every expected line further down.
    QCOMPARE(beacons::angleByteFor(Side::B, SecondTarget), quint8(67));
}

void TestField::init()
{
    // Faults and target live in the shared beacons and outlast a test, one that stopped half-way
    // included, so both are put back before each row. Noise is not reset here: the test that sets
    // it removes it itself.
    m_beacons->setFault(beacons::Fault::None);
    m_beacons->setTarget(FirstTarget);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    boxes = new ModalCatcher(this);
    // The plain settings every test begins with. A test that needs more, such as ShowTrail=1,
    // writes them again before starting the form.
    writeSettings();
}

void TestField::cleanup()
{
    // The tooltip belongs to the application and not to the form, so one left open would still be
    // visible to the next test.
    QToolTip::hideText();
    // The window stores its line numbers as it goes.
    setSettingsWritable(true);
    // The catcher is deleted after the window has closed, so that a box raised while closing still
    // finds it. The temporary folder goes last, once no form is left that could hold a log open in
    // it.
    m_window->close();
    delete boxes;
    boxes = nullptr;
    m_dir.reset();
}

void TestField::setSettingsWritable(bool writable)
{
    // Only a failure to close the folder counts. Tests of refused writes would prove nothing if
    // the folder had stayed open, whereas cleanup() reopens it after every test, whether or not it
    // had been closed.
    const bool done =
        setSettingsFolderWritable(m_home, QFileInfo(settingsFile()).absolutePath(), writable);
    QVERIFY(done || writable);
}

// Uses the application's own triangulation with the form's present baseline, then shifts the
// result by the field's origin. The value therefore follows a resize, and has to be taken again
// after one. Tests that rely on it check where things are drawn, not the triangulation itself.
QPoint TestField::centreFor(int a, int b) const
{
    const TTriangulation at = triangulate(quint8(a), quint8(b), form()->baseline());
    return {form()->originX() + at.Rx, form()->originY() + at.Ry};
}

bool TestField::chooseLogFile(const QString &path)
{
    if (!choose("actPositionLog") || !answerFileDialog(QStringLiteral("PositionLogDialog"), path))
        return false;
    // The choice is acted upon from the event loop, once the dialog has closed.
    QCoreApplication::processEvents();
    // True says that the dialog was reached and answered, not that a log is running: a cancelled
    // or refused file gives true as well. The menu item's text tells the two apart.
    return true;
}

QInputDialog *TestField::openDistanceDialog()
{
    if (!choose("actBaseline"))
        return nullptr;
    // Opened, not run: the menu's click has returned with the dialog up.
    auto *dialog = form()->findChild<QInputDialog *>(QStringLiteral("BaselineDialog"));
    // A dialog that has been closed but not yet deleted can still be found by name. It is hidden
    // by then and counts as no dialog.
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// ---------------------------------------------------------------- pure parts

void TestField::readout_data()
{
    QTest::addColumn<int>("rx");
    QTest::addColumn<int>("ry");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("text");

    QTest::newRow("45 degrees both")
        << 200 << 201 << 100 << 100 << "x = 200 px, y = 201 px — A = 45,00°, B = 45,00°";
    QTest::newRow("hundredths") << 101 << 174 << 133 << 67
                                << "x = 101 px, y = 174 px — A = 59,85°, B = 30,15°";
    // 0 must still show both decimals, and 1 is the smallest step, 0,45°.
    QTest::newRow("zero and one step")
        << 401 << 0 << 0 << 1 << "x = 401 px, y = 0 px — A = 0,00°, B = 0,45°";
    QTest::newRow("tenths padded")
        << 7 << 9 << 2 << 22 << "x = 7 px, y = 9 px — A = 0,90°, B = 9,90°";
    // Negative pixels are valid: bearings beyond 90° place the target to the left of A or above
    // the baseline. 210 × 0.45 is 94,50 and 220 × 0.45 is 99,00.
    QTest::newRow("left of A, above the baseline")
        << -34 << -1266 << 210 << 220 << "x = -34 px, y = -1266 px — A = 94,50°, B = 99,00°";
    QTest::newRow("largest bytes")
        << 0 << 0 << 254 << 255 << "x = 0 px, y = 0 px — A = 114,30°, B = 114,75°";
    // A target too far away has its pixel position held at the limits of int. The text has to
    // carry both limits in full, without thousands separators.
    QTest::newRow("held at the 32-bit bounds")
        << std::numeric_limits<int>::min() << std::numeric_limits<int>::max() << 200 << 200
        << "x = -2147483648 px, y = 2147483647 px — A = 90,00°, B = 90,00°";
}

void TestField::readout()
{
    QFETCH(int, rx);
    QFETCH(int, ry);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, text);
    QCOMPARE(positionReadout(rx, ry, quint8(a), quint8(b)), text);
}

// The rows stand on both sides of the capacity of 100. With 250 points the storage has gone round
// twice and a half, so the oldest kept point is not in its first slot.
void TestField::trailKeepsTheLastHundred_data()
{
    QTest::addColumn<int>("added");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("exactly full") << 100;
    QTest::newRow("one past full") << 101;
    QTest::newRow("two and a half rounds") << 250;
}

void TestField::trailKeepsTheLastHundred()
{
    QFETCH(int, added);
    // Every point is different and x differs from y, so a wrong order, a lost point or swapped
    // coordinates all show up.
    const auto centre = [](int i) { return QPoint(i, -2 * i); };

    TTrail trail;
    for (int i = 0; i < added; ++i)
        trail.add(centre(i));
    QVector<QPoint> expected;
    // The points come back oldest first. For 250 added the loop starts at 150 and expects 150 to
    // 249; up to 100 added it starts at 0 and nothing has been dropped.
    for (int i = std::max(0, added - TTrail::Capacity); i < added; ++i)
        expected.append(centre(i));
    QCOMPARE(trail.size(), int(expected.size()));
    QCOMPARE(trail.points(), expected);

    // Cleared, it starts over from its first slot.
    trail.clear();
    QVERIFY(trail.isEmpty());
    // Two points after clear() must come back alone and in order. A write position left over from
    // the earlier rounds would bring back old points or turn the order round.
    trail.add(QPoint(7, 8));
    trail.add(QPoint(9, 10));
    QCOMPARE(trail.points(), QVector<QPoint>({QPoint(7, 8), QPoint(9, 10)}));
}

void TestField::olderDotsFainter_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("full") << TTrail::Capacity;
}

// Index 0 is the oldest dot and count - 1 the newest, which is fully opaque. With a single dot the
// two are the same, and opaque wins. For a full trail the alpha has to rise strictly over 99 steps
// between at least 32 and 255, a little over two units per step, so whole numbers just leave room
// for it.
void TestField::olderDotsFainter()
{
    QFETCH(int, count);
    QCOMPARE(trailDotAlpha(count - 1, count), 255);
    // The oldest is faint but still seen on black.
    QVERIFY(trailDotAlpha(0, count) >= 32);
    for (int i = 1; i < count; ++i)
        QVERIFY2(trailDotAlpha(i - 1, count) < trailDotAlpha(i, count),
                 qPrintable(QString::number(i)));
}

// Each row gives the whole line without its line end. A missing value leaves its field empty but
// keeps its comma, so columns never shift: an absent angle A empties both byte_a and angle_a_deg.
void TestField::logLine_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<Angle>("a");
    QTest::addColumn<Angle>("b");
    QTest::addColumn<Placed>("placed");
    QTest::addColumn<Millimetres>("mm");
    QTest::addColumn<Ms>("msA");
    QTest::addColumn<Ms>("msB");
    QTest::addColumn<QString>("line");

    const QDateTime time(QDate(2024, 3, 5), QTime(7, 8, 9, 12));
    // 1499.9999999999998 stands for what floating-point geometry really yields, and one decimal
    // turns it into 1500.0. The seven commas at the end are the two absent reply times and the
    // five filtered columns.
    QTest::newRow("placed")
        << time << byte(100) << byte(100) << Placed(QPoint(200, 201))
        << Millimetres(QPointF(1500, 1499.9999999999998)) << Ms() << Ms()
        << "2024-03-05T07:08:09.012,100,100,45.00,45.00,200,201,1500.0,1500.0,,,,,,,";
    // Very small and very large values must both come out in plain notation: 2.3e-11 becomes 0.0
    // without an exponent, and 381964.0 has no separator that could be taken for a column.
    QTest::newRow("tenths, no thousands separator")
        << time << byte(200) << byte(199) << Placed(QPoint(0, 51000))
        << Millimetres(QPointF(2.3e-11, 381964.0094066126)) << Ms() << Ms()
        << "2024-03-05T07:08:09.012,200,199,90.00,89.55,0,51000,0.0,381964.0,,,,,,,";
    QTest::newRow("A missing") << time << none() << byte(67) << Placed() << Millimetres() << Ms()
                               << Ms(20.3) << "2024-03-05T07:08:09.012,,67,,30.15,,,,,,20.3,,,,,";
    QTest::newRow("B missing") << time << byte(133) << none() << Placed() << Millimetres()
                               << Ms(20.3) << Ms()
                               << "2024-03-05T07:08:09.012,133,,59.85,,,,,,20.3,,,,,,";
    // A reading without any angle still gives a full row: the time and fifteen commas.
    QTest::newRow("both missing") << time << none() << none() << Placed() << Millimetres() << Ms()
                                  << Ms() << "2024-03-05T07:08:09.012,,,,,,,,,,,,,,,";
    // 150 × 0.45 + 250 × 0.45 is 67.5 + 112.5 = 180°, so the two bearings never meet. The pixel
    // position is held at the limit of int and still written, while the millimetre fields stay
    // empty.
    QTest::newRow("placed, bearings parallel")
        << time << byte(150) << byte(250) << Placed(QPoint(std::numeric_limits<int>::min(), 0))
        << Millimetres() << Ms() << Ms()
        << "2024-03-05T07:08:09.012,150,250,67.50,112.50,-2147483648,0,,,,,,,,,";
    // -0.04 rounds to zero and must lose its sign, giving 0.0 and not -0.0. The whole second keeps
    // its .000, so the time has the same width in every line.
    QTest::newRow("negative, whole second")
        << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)) << byte(210) << byte(220)
        << Placed(QPoint(-34, -1266)) << Millimetres(QPointF(-0.04, -12653.628379698848)) << Ms()
        << Ms() << "2024-12-31T23:59:58.000,210,220,94.50,99.00,-34,-1266,0.0,-12653.6,,,,,,,";
    // Reply times: one decimal and a dot, whole milliseconds too.
    QTest::newRow("reply times")
        << time << byte(100) << byte(100) << Placed(QPoint(200, 201))
        << Millimetres(QPointF(1500, 1500)) << Ms(20.0) << Ms(1234.5)
        << "2024-03-05T07:08:09.012,100,100,45.00,45.00,200,201,1500.0,1500.0,20.0,1234.5,,,,,";
    // Rounded, not cut: 19.96 becomes 20.0, while 0.04 becomes 0.0 and stays different from an
    // empty field, which means that no time was measured.
    QTest::newRow("reply times rounded to a tenth")
        << time << byte(100) << byte(100) << Placed(QPoint(200, 201))
        << Millimetres(QPointF(1500, 1500)) << Ms(19.96) << Ms(0.04)
        << "2024-03-05T07:08:09.012,100,100,45.00,45.00,200,201,1500.0,1500.0,20.0,0.0,,,,,";
    // Reply times do not depend on the angles: a beacon that answered without a usable angle still
    // gets its time logged.
    QTest::newRow("no angle, end marker timed")
        << time << none() << none() << Placed() << Millimetres() << Ms(3.1) << Ms(2000.0)
        << "2024-03-05T07:08:09.012,,,,,,,,,3.1,2000.0,,,,,";
}

void TestField::logLine()
{
    QFETCH(QDateTime, time);
    QFETCH(Angle, a);
    QFETCH(Angle, b);
    QFETCH(Placed, placed);
    QFETCH(Millimetres, mm);
    QFETCH(Ms, msA);
    QFETCH(Ms, msB);
    QFETCH(QString, line);
    // The function ends its line itself, with a bare line feed. The filtered columns are not
    // passed here, which leaves the last five fields empty.
    QCOMPARE(positionLogLine(time, a, b, placed, mm, {msA, msB}), line.toUtf8() + '\n');
}

void TestField::logLineFiltered_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QPointF>("velocity");
    QTest::addColumn<int>("rejected");
    QTest::addColumn<QString>("end");

    // The five fields are position x and y, velocity x and y, then the count. 999.96 rounds up to
    // 1000.0, and 0.01 is lost at one decimal.
    QTest::newRow("moving") << QPointF(1500.04, 999.96) << QPointF(-820.55, 0.01) << 3
                            << ",1500.0,1000.0,-820.6,0.0,3";
    // Position and velocity follow the same rule for zero: -0.04 and -0.01 are both written 0.0.
    QTest::newRow("no negative zero")
        << QPointF(-0.04, 12.34) << QPointF(-0.01, 0) << 0 << ",0.0,12.3,0.0,0.0,0";
}

void TestField::logLineFiltered()
{
    QFETCH(QPointF, position);
    QFETCH(QPointF, velocity);
    QFETCH(int, rejected);
    QFETCH(QString, end);
    // The filtered columns close the line, after the reply times.
    const QDateTime time(QDate(2024, 3, 5), QTime(7, 8, 9, 12));
    // The counterpart of logLine: with the filtered columns given, no field at the end of the line
    // stays empty.
    const QByteArray line =
        positionLogLine(time, quint8(100), quint8(100), QPoint(200, 201), QPointF(1500, 1500),
                        {20.0, 25.0}, TFilteredColumns{position, velocity, rejected});
    QCOMPARE(line, "2024-03-05T07:08:09.012,100,100,45.00,45.00,200,201,1500.0,1500.0,20.0,25.0" +
                       end.toUtf8() + '\n');
}

// Content() means no file at all, Content("") an existing empty one. Both must get a header; a
// file that already starts with it must not get a second.
void TestField::logFileAppends_data()
{
    QTest::addColumn<Content>("before");
    QTest::addColumn<bool>("headed");

    QTest::newRow("new file") << Content() << true;
    QTest::newRow("empty file") << Content("") << true;
    // The line below the header has fewer fields than the header itself. It is accepted all the
    // same: recognising a log rests on its first line, not on the rows after it.
    QTest::newRow("earlier log") << Content(Header.toUtf8() +
                                            "\n2024-03-05T07:08:09.012,,,,,,,,,,\n")
                                 << false;
    QTest::newRow("header alone") << Content(Header.toUtf8() + "\n") << false;
}

void TestField::logFileAppends()
{
    QFETCH(Content, before);
    QFETCH(bool, headed);

    const QString path = m_dir->filePath(QStringLiteral("positions.csv"));
    // The block closes the file, and so flushes it, before the log opens the same path.
    if (before) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*before);
    }
    const QDateTime time(QDate(2024, 3, 5), QTime(7, 8, 10, 500));
    // The earlier bytes must stay in front untouched, with the header between them and the first
    // new line only where it was missing.
    QByteArray expected = before.value_or(QByteArray());
    if (headed)
        expected += Header.toUtf8() + '\n';

    TPositionLog log;
    log.open(path);
    QVERIFY(log.isOpen());
    QCOMPARE(log.path(), path);
    // Each line is in the file while the log is still open.
    expected +=
        "2024-03-05T07:08:10.500,100,100,45.00,45.00,200,201,1500.0,1500.0,20.1,25.0,,,,,\n";
    log.append(time, byte(100), byte(100), QPoint(200, 201), QPointF(1500, 1500), {20.1, 25.0});
    QCOMPARE(fileBytes(path), expected);
    expected += "2024-03-05T07:08:10.500,,100,,45.00,,,,,,,,,,,\n";
    // No reply times are passed, which is the same as two absent ones: both fields stay empty.
    log.append(time, none(), byte(100), std::nullopt, std::nullopt);
    QCOMPARE(fileBytes(path), expected);

    log.close();
    QVERIFY(!log.isOpen());
    // Appending to a closed log does nothing and throws nothing, so callers need not ask isOpen()
    // first.
    log.append(time, byte(1), byte(1), QPoint(1, 1), QPointF(1, 1));
    QCOMPARE(fileBytes(path), expected);
}

// Two kinds of refusal: code 3 where the path cannot name a file, because a parent is a regular
// file or the path is itself a folder, and code 2 where a parent folder does not exist.
void TestField::logFileRefused_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");

    // "plain" is a regular file; no case depends on file modes, so root meets
    // every refusal too.
    QTest::newRow("file used as a directory")
        << "plain/positions.csv" << 3 << "Nom de fichier incorrect";
    QTest::newRow("missing directory") << "missing/positions.csv" << 2 << "Fichier introuvable";
    QTest::newRow("a directory") << "folder" << 3 << "Nom de fichier incorrect";
}

void TestField::logFileRefused()
{
    QFETCH(QString, relativePath);
    QFETCH(int, code);
    QFETCH(QString, reason);

    // Sets up both obstacles for every row, the regular file "plain" and the directory "folder";
    // the row's path decides which one is met, if either.
    QFile plain(m_dir->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    const QString path = m_dir->filePath(relativePath);

    TPositionLog log;
    try {
        log.open(path);
        QFAIL("opened");
    } catch (const EInOutError &e) {
        QCOMPARE(e.code(), code);
        QCOMPARE(e.message(), QStringLiteral("Impossible d'ouvrir le fichier des positions %1 : %2")
                                  .arg(path, reason));
    }
    // A failed open leaves the log closed, so the same object is not taken for a running one.
    QVERIFY(!log.isOpen());
}

// The log is opened before the disk is made to look full, so the header has been written and it is
// append() that fails. The error reaches the caller as an exception with code 101 and the file's
// path in its message.
void TestField::logFileFullDisk()
{
    const QString path = m_dir->filePath(QStringLiteral("positions.csv"));
    TPositionLog log;
    log.open(path);
    QVERIFY(log.isOpen());
    QVERIFY(fillDiskUnderItsOwner(path));
    try {
        log.append(QDateTime::currentDateTime(), byte(100), byte(100), QPoint(200, 201),
                   QPointF(1500, 1500));
        QFAIL("written");
    } catch (const EInOutError &e) {
        QCOMPARE(e.code(), 101);
        QCOMPARE(e.message(),
                 QStringLiteral("Impossible d'écrire le fichier des positions %1 : Disque plein")
                     .arg(path));
    }
}

// A file is continued only if it begins with the exact header and its line feed. These rows miss
// that by a little or by a lot: fewer columns, one more, a carriage return, no line end, something
// in front, or unrelated content.
void TestField::logFileOfAnotherFormat_data()
{
    QTest::addColumn<QByteArray>("before");

    const QByteArray header = Header.toUtf8();
    QTest::newRow("without the filtered columns") << QByteArray(
        "time,byte_a,byte_b,angle_a_deg,angle_b_deg,x_px,y_px,x_mm,y_mm,t_a_ms,t_b_ms\n"
        "2024-03-05T07:08:09.012,100,100,45.00,45.00,200,201,1500.0,1500.0,20.1,"
        "25.0\n");
    QTest::newRow("without the reply time columns")
        << QByteArray("time,byte_a,byte_b,angle_a_deg,angle_b_deg,x_px,y_px,x_mm,y_mm\n"
                      "2024-03-05T07:08:09.012,100,100,45.00,45.00,200,201,1500.0,1500.0\n");
    QTest::newRow("without the millimetre columns")
        << QByteArray("time,byte_a,byte_b,angle_a_deg,angle_b_deg,x_px,y_px\n"
                      "2024-03-05T07:08:09.012,100,100,45.00,45.00,200,201\n");
    QTest::newRow("another table") << QByteArray("nom;valeur\nA;1\n");
    QTest::newRow("header with Windows line ends") << header + "\r\n";
    // The whole header is there, but more follows on the same line. Comparing only the beginning
    // would accept it and mix rows of different widths.
    QTest::newRow("header with a column more") << header + ",z_mm\n";
    QTest::newRow("header, line end missing") << header;
    QTest::newRow("a line before the header") << "\n" + header + "\n";
    // "t" is also the first letter of the header, so a file shorter than the header must not pass
    // as a matching beginning.
    QTest::newRow("one byte") << QByteArray("t");
    // The length is given because the data contains zero bytes: built from the pointer alone, the
    // array would end at the first of them.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
}

void TestField::logFileOfAnotherFormat()
{
    QFETCH(QByteArray, before);

    const QString path = m_dir->filePath(QStringLiteral("other.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(before), before.size());
    // Closed so that the bytes are really in the file when the log examines it.
    file.close();

    TPositionLog log;
    try {
        log.open(path);
        QFAIL("opened");
    } catch (const EAppError &e) {
        QCOMPARE(e.message(), OtherFormat.arg(path));
    }
    QVERIFY(!log.isOpen());
    // Even a caller that goes on after the refusal must not alter the file, so the comparison
    // covers both the failed open and this append.
    log.append(QDateTime::currentDateTime(), byte(100), byte(100), QPoint(200, 201),
               QPointF(1500, 1500));
    QCOMPARE(fileBytes(path), before);
}

// ---------------------------------------------------------------- the window

void TestField::readoutInTheMarkersTooltip_data()
{
    QTest::addColumn<bool>("trailShown");
    QTest::newRow("trail hidden") << false;
    // The trail lies under the marker and lets the mouse through.
    QTest::newRow("trail shown") << true;
}

void TestField::readoutInTheMarkersTooltip()
{
    QFETCH(bool, trailShown);
    // The empty string adds nothing to the plain settings, which leaves the trail in its default
    // state, hidden.
    writeSettings(trailShown ? "[Terrain]\nShowTrail=1\n" : "");
    startForm();
    QCOMPARE(overlay()->isVisible(), trailShown);
    QVERIFY(target()->toolTip().isEmpty());
    const QString first = FirstReadout;

    form()->ShowPosition(byte(100), byte(100));
    QCOMPARE(target()->toolTip(), first);

    // Hovering the marker shows it. The pointer comes from elsewhere: a move
    // to where it already is would be no move at all.
    QVERIFY(QTest::qWaitForWindowActive(form()));
    QTest::mouseMove(form()->windowHandle(), QPoint(300, 500));
    // The event is sent to the native window, so the marker's centre is converted from its own
    // coordinates to the form's.
    QTest::mouseMove(form()->windowHandle(), target()->mapTo(form(), target()->rect().center()));
    // Waits, because Qt opens a tooltip a short while after the pointer has come to rest.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), first);
    QToolTip::hideText();

    // A missing angle hides the marker and leaves its tooltip alone.
    form()->ShowPosition(none(), byte(100));
    QVERIFY(target()->isHidden());
    QCOMPARE(target()->toolTip(), first);

    form()->ShowPosition(byte(133), byte(67));
    const QString second = SecondReadout;
    QCOMPARE(target()->toolTip(), second);

    // Parallel bearings place the marker far off, with no millimetres.
    form()->ShowPosition(byte(150), byte(250));
    // 67,50° and 112,50° add up to 180°. Without a crossing point there is no second line, hence
    // no line break in the text.
    QVERIFY(!target()->toolTip().contains(QLatin1Char('\n')));
    QVERIFY(target()->toolTip().endsWith(QStringLiteral("A = 67,50°, B = 112,50°")));
    // Puts back a known tooltip of two lines, so that the failing call after it can be shown to
    // have left it alone.
    form()->ShowPosition(byte(133), byte(67));

    // 0/0 fails before anything changes.
    QVERIFY_THROWS_EXCEPTION(EFloatError, form()->ShowPosition(byte(0), byte(0)));
    QCOMPARE(target()->toolTip(), second);
}

// Coordinates belong to the named widget and not to the field. The markers and the letter are
// widgets lying on the field, so a click on them has to lead to the same menu as a click beside
// them.
void TestField::menuOpensOnTheFieldOnly_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("trailShown");
    QTest::addColumn<bool>("opens");

    QTest::newRow("empty field") << "pnlTerrain" << QPoint(300, 500) << false << true;
    QTest::newRow("empty field, trail shown") << "pnlTerrain" << QPoint(300, 500) << true << true;
    QTest::newRow("target marker") << "shTarget" << QPoint(14, 14) << false << true;
    QTest::newRow("target marker, trail shown") << "shTarget" << QPoint(14, 14) << true << true;
    QTest::newRow("beacon A marker") << "shBeaconA" << QPoint(5, 20) << false << true;
    QTest::newRow("letter B") << "Label3" << QPoint(8, 16) << false << true;
    QTest::newRow("on a bearing line") << "pnlTerrain" << QPoint(130, 128) << false << true;
    QTest::newRow("control column") << "pnlUI" << QPoint(2, 2) << false << false;
}

void TestField::menuOpensOnTheFieldOnly()
{
    QFETCH(QString, widget);
    QFETCH(QPoint, at);
    QFETCH(bool, trailShown);
    QFETCH(bool, opens);

    writeSettings(trailShown ? "[Terrain]\nShowTrail=1\n" : "");
    startForm();
    QCOMPARE(overlay()->isVisible(), trailShown);
    // Places the target so that its marker is visible and can be clicked, and so that the bearing
    // lines are drawn.
    form()->ShowPosition(byte(100), byte(100));

    QWidget *clicked = child(widget);
    rightClick(clicked, at);
    if (!opens) {
        // Any popup would be open by the time the click returns.
        QVERIFY(!menu()->isVisible());
        // Rules out any other popup too, not just the field's own menu.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        return;
    }
    QTRY_VERIFY(menu()->isVisible());

    QStringList texts;
    const QList<QAction *> actions = menu()->actions();
    // Separators have no text of their own, so they are written "-". That way the comparison
    // covers the grouping of the items as well as their order.
    for (const QAction *item : actions)
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    // The whole menu is listed in order: adding, renaming or moving an item means changing this
    // list too.
    QCOMPARE(texts, QStringList({ShowTrailText,
                                 ClearTrailText,
                                 QStringLiteral("-"),
                                 StartLogText,
                                 RecordSessionText,
                                 ReplaySessionText,
                                 QStringLiteral("Diffuser les positions…"),
                                 QStringLiteral("-"),
                                 BaselineText,
                                 PrecisionText,
                                 QStringLiteral("Relevé du terrain…"),
                                 QStringLiteral("-"),
                                 QStringLiteral("Grille (mm)"),
                                 QStringLiteral("Carte de précision"),
                                 QStringLiteral("Oublier l'étalonnage"),
                                 QStringLiteral("-"),
                                 QStringLiteral("Suivi (filtre)"),
                                 QStringLiteral("Agilité du suivi…"),
                                 QStringLiteral("Tracés…"),
                                 QStringLiteral("-"),
                                 QStringLiteral("Enregistrer l'image du terrain…"),
                                 QStringLiteral("Copier l'image")}));
    // Nothing to forget before a calibration is made.
    QVERIFY(!action("actForgetCalibration")->isEnabled());
    QVERIFY(action("actShowTrail")->isCheckable());
    // The tick comes from the stored setting, so menu and overlay agree from the very first
    // opening.
    QCOMPARE(action("actShowTrail")->isChecked(), trailShown);
    QVERIFY(!action("actPositionLog")->isCheckable());

    // Opening it changed nothing.
    QCOMPARE(overlay()->isVisible(), trailShown);
    menu()->hide();
    QCOMPARE(overlay()->isVisible(), trailShown);
}

void TestField::trailShownOnlyWhenAsked()
{
    startForm();
    // Five pairs giving five different places, so that each dot can be looked up at a centre of
    // its own.
    const int placements[][2] = {{100, 100}, {133, 67}, {67, 133}, {150, 150}, {120, 80}};
    QVector<QPoint> centres;
    for (const auto &p : placements) {
        form()->ShowPosition(byte(p[0]), byte(p[1]));
        centres.append(centreFor(p[0], p[1]));
    }
    // An unplaced step hides the marker and its lines, and adds no dot.
    form()->ShowPosition(none(), byte(100));
    // Five points although six display steps were made. The trail is filled while hidden, so past
    // positions are there as soon as it is switched on.
    QCOMPARE(overlay()->trail().size(), int(centres.size()));

    // Off, as by default, the field is exactly that of a window that never
    // placed a target.
    QVERIFY(!action("actShowTrail")->isChecked());
    const QImage withHistory = grabTerrain();
    for (const QPoint c : std::as_const(centres))
        QCOMPARE(withHistory.pixel(c), Black);
    {
        // A second form given the same unplaced step, so both have their marker and lines hidden.
        // Comparing the two whole pictures also catches traces outside the five centres.
        TMainForm fresh;
        fresh.startUp();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        fresh.ShowPosition(none(), byte(100));
        QCOMPARE(fresh.findChild<QWidget *>(QStringLiteral("pnlTerrain"))->grab().toImage(),
                 withHistory);
    }

    // On: a dot at each centre, each older one fainter.
    QVERIFY(choose("actShowTrail"));
    QVERIFY(action("actShowTrail")->isChecked());
    QImage image = grabTerrain();
    for (int i = 0; i < centres.size(); ++i) {
        const QRgb dot = image.pixel(centres[i]);
        QVERIFY2(isTrailDot(dot), qPrintable(QStringLiteral("dot %1").arg(i)));
        // Over black, a dot's green is 190 × alpha / 255, so comparing green compares the alphas.
        // Each centre must be strictly brighter than the one before it.
        if (i > 0)
            QVERIFY2(qGreen(image.pixel(centres[i - 1])) < qGreen(dot),
                     qPrintable(QStringLiteral("dot %1 no brighter than the one before").arg(i)));
    }
    // The newest dot has alpha 255 and shows the trail's colour unblended. The marker is hidden at
    // this point and cannot cover it.
    QCOMPARE(image.pixel(centres.last()), qRgb(255, 190, 0));

    // The marker hides the newest dot, placed at its centre; the others stay.
    form()->ShowPosition(byte(100), byte(100));
    image = grabTerrain();
    // Looks at a block of 7 × 7 pixels, enough to notice a dot drawn over the marker in place of
    // under it.
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            QVERIFY(isRed(image.pixel(centres.first() + QPoint(dx, dy))));
    QVERIFY(isTrailDot(image.pixel(centres[1])));

    // Cleared, the field is black again, and it fills up anew.
    QVERIFY(choose("actClearTrail"));
    QVERIFY(overlay()->trail().isEmpty());
    // Clearing the trail leaves the marker on the first centre. It has to be hidden before that
    // pixel can be black.
    form()->ShowPosition(none(), byte(100));
    image = grabTerrain();
    for (const QPoint c : std::as_const(centres))
        QCOMPARE(image.pixel(c), Black);
    form()->ShowPosition(byte(133), byte(67));
    // Hides the marker that has just been placed over the only dot, so that the dot itself can be
    // seen.
    form()->ShowPosition(none(), byte(100));
    QVERIFY(isTrailDot(grabTerrain().pixel(centres[1])));

    // Off again: nothing drawn, though the trail is kept for when it comes back.
    QVERIFY(choose("actShowTrail"));
    QVERIFY(!action("actShowTrail")->isChecked());
    QCOMPARE(grabTerrain().pixel(centres[1]), Black);
    // The one point added since the clearing. Hiding the trail stops the drawing and removes
    // nothing.
    QCOMPARE(overlay()->trail().size(), 1);
}

void TestField::trailKeptThroughResize()
{
    writeSettings("[Terrain]\nShowTrail=1\n");
    startForm();
    form()->ShowPosition(byte(133), byte(67));
    form()->ShowPosition(byte(67), byte(133));
    // Both centres are taken with the old baseline on purpose: the dots are expected at these
    // pixels after the resize as well, although the same angles would now fall elsewhere.
    const QPoint first = centreFor(133, 67);
    const QPoint second = centreFor(67, 133);

    form()->resize(form()->width() + 100, form()->height());
    // The layout follows the resize from the event loop, hence the wait. The 100 pixels gained by
    // the window all go into the baseline, which reaches 501.
    QTRY_COMPARE(form()->baseline(), 501.0f);
    form()->ShowPosition(none(), byte(100));
    QImage image = grabTerrain();
    // Beacon A stays put, and so do the dots.
    QVERIFY(isTrailDot(image.pixel(first)));
    QVERIFY(isTrailDot(image.pixel(second)));

    // The wider field takes dots in its new part too.
    const QPoint far = centreFor(30, 170);
    QVERIFY2(far.x() > 467 + 10, "fixture: a place only the wider field has");
    form()->ShowPosition(byte(30), byte(170));
    form()->ShowPosition(none(), byte(100));
    image = grabTerrain();
    QVERIFY(isTrailDot(image.pixel(far)));
}

void TestField::trailChoiceRemembered_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("shown");

    QTest::newRow("never chosen") << QByteArray() << false;
    QTest::newRow("shown") << QByteArray("[Terrain]\nShowTrail=1\n") << true;
    QTest::newRow("hidden") << QByteArray("[Terrain]\nShowTrail=0\n") << false;
    // A value that is no number counts as hidden, without an error box: the test ends by checking
    // that none came.
    QTest::newRow("not a number") << QByteArray("[Terrain]\nShowTrail=oui\n") << false;
}

void TestField::trailChoiceRemembered()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, shown);

    writeSettings(stored);
    startForm();
    QCOMPARE(action("actShowTrail")->isChecked(), shown);
    QCOMPARE(overlay()->isVisible(), shown);

    // The item toggles, so each row ends in the state opposite to the stored one. This covers
    // switching on as well as switching off.
    QVERIFY(choose("actShowTrail"));
    QCOMPARE(overlay()->isVisible(), !shown);
    QSettings file(settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Terrain/ShowTrail")).toString(),
             shown ? QStringLiteral("0") : QStringLiteral("1"));
    // The line numbers beside it are untouched.
    QCOMPARE(file.value(QStringLiteral("parms/BeaconAComPort")).toString(), QStringLiteral("7"));

    // The next start reads the new choice.
    m_window->close();
    // A new form on the same settings file. Both the tick and the overlay must show the choice
    // made before closing.
    startForm();
    QCOMPARE(action("actShowTrail")->isChecked(), !shown);
    QCOMPARE(overlay()->isVisible(), !shown);
    QVERIFY(boxes->boxes().isEmpty());
}

void TestField::trailChoiceRefusedWrite()
{
    startForm();
    form()->ShowPosition(byte(133), byte(67));
    // Taken before the folder is closed to writes, so the later comparison shows that the refused
    // write left the whole file as it was, not just this one key.
    const QByteArray before = fileBytes(settingsFile());
    setSettingsWritable(false);
    {
        // As an ordinary user: root would write through the folder's mode.
        FsUidGuard unprivileged;
        QVERIFY(choose("actShowTrail"));
        // The box comes from the event loop. Waiting for it inside the block keeps the reduced
        // rights in force until the write has been tried and reported.
        QTRY_COMPARE(boxes->boxes().size(), 1);
    }
    const ModalCatcher::Box box = boxes->boxes().first();
    QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(box.title, ApplicationTitle);
    QCOMPARE(box.text, QStringLiteral("Echec à la définition des données pour 'ShowTrail'"));
    QCOMPARE(fileBytes(settingsFile()), before);

    // The trail shows all the same, for this run.
    QVERIFY(overlay()->isVisible());
    form()->ShowPosition(none(), byte(100));
    // Placed before the trail was ever shown and read once the marker is hidden: the refused write
    // cost neither the choice nor the earlier positions.
    QVERIFY(isTrailDot(grabTerrain().pixel(centreFor(133, 67))));
}

void TestField::positionLogOfReadings()
{
    startForm();
    QVERIFY(openLinkAndSweep());
    const QString path = m_dir->filePath(QStringLiteral("positions.csv"));
    // Chosen before the first reading, so the file will hold the header and then one line for each
    // reading.
    QVERIFY(chooseLogFile(path));
    QCOMPARE(action("actPositionLog")->text(),
             QStringLiteral("Arrêter l'enregistrement des positions (positions.csv)"));

    // Together with the time taken after the last reading, this brackets the time stamps of the
    // three lines.
    const QDateTime start = QDateTime::currentDateTime();
    // A placed target; beacon A silent; the target elsewhere.
    QVERIFY(readOnce());
    QCOMPARE(fileLines(path).size(), 2);
    m_beacons->setTarget(SecondTarget);
    m_beacons->a().setFault(beacons::Fault::NoAnswer);
    // A silent beacon holds the reading until its deadline. One second keeps the test short and
    // still leaves beacon B time to answer.
    form()->setReadingDeadlineMs(1000);
    QVERIFY(readOnce());
    QVERIFY(target()->isHidden());
    QCOMPARE(fileLines(path).size(), 3);
    m_beacons->a().setFault(beacons::Fault::None);
    QVERIFY(readOnce());
    const QDateTime end = QDateTime::currentDateTime();

    const QStringList lines = fileLines(path);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], Header);
    // The part of each line between the time stamp and the reply times. Where A is silent, B's
    // byte and angle are kept, but no position can be worked out, so pixels and millimetres are
    // all empty.
    const QStringList values = {
        QStringLiteral(",100,100,45.00,45.00,200,201,1500.0,1500.0"),
        QStringLiteral(",,67,,30.15,,,,"),
        QStringLiteral(",133,67,59.85,30.15,101,174,756.8,1302.9"),
    };
    // Whether each beacon's end marker came: its reply time, then, has one
    // decimal; otherwise it is empty.
    const QList<std::pair<bool, bool>> replied = {{true, true}, {false, true}, {true, true}};
    // Captures the time stamp, the measured columns and the two reply times. The five commas at
    // the end are the empty filtered columns. The middle group may contain commas, but the groups
    // after it may not, so it always stops at the same column.
    const QRegularExpression stamp(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3})(,.*),([^,]*),([^,]*),,,,,$"));
    const QRegularExpression tenths(QStringLiteral("^\\d+\\.\\d$"));
    QDateTime previous = start;
    for (int i = 0; i < values.size(); ++i) {
        const QRegularExpressionMatch match = stamp.match(lines[i + 1]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[i + 1]));
        // Byte, angle, pixel and millimetre columns are exact. Reply times vary from run to run,
        // so only their form is checked.
        QCOMPARE(match.captured(2), values[i]);
        QCOMPARE(tenths.match(match.captured(3)).hasMatch(), replied[i].first);
        QCOMPARE(match.captured(3).isEmpty(), !replied[i].first);
        QCOMPARE(tenths.match(match.captured(4)).hasMatch(), replied[i].second);
        // Local time, in the order of the readings.
        const QDateTime time = QDateTime::fromString(match.captured(1), Qt::ISODateWithMs);
        // Equal times are allowed: stamps have millisecond resolution, and the start was taken
        // just before the first reading.
        QVERIFY(time >= previous);
        QVERIFY(time <= end);
        previous = time;
    }

    // Stopped, the item asks again and readings add nothing.
    QVERIFY(choose("actPositionLog"));
    QCOMPARE(action("actPositionLog")->text(), StartLogText);
    QVERIFY(readOnce());
    // The whole content is compared, so a line added and a line altered would both be noticed.
    QCOMPARE(fileLines(path), lines);

    // Started again on the same file: appended, without a second header.
    QVERIFY(chooseLogFile(path));
    QVERIFY(readOnce());
    const QStringList more = fileLines(path);
    // Header, the three earlier lines and the new one. A second header would make six.
    QCOMPARE(more.size(), 5);
    QCOMPARE(more.mid(0, 4), lines);
    QCOMPARE(stamp.match(more[4]).captured(2), values[2]);
    QVERIFY(boxes->boxes().isEmpty());
}

void TestField::logItemNamesTheFile_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain name") << "positions.csv"
                                << "positions.csv";
    QTest::newRow("folder, accents and spaces") << "relevés du jour/essai 1.csv"
                                                << "essai 1.csv";
    // A single "&" would mark a shortcut letter and vanish from the item.
    QTest::newRow("ampersand") << "a&b.csv"
                               << "a&&b.csv";
}

void TestField::logItemNamesTheFile()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, shown);

    const QString path = m_dir->filePath(relativePath);
    // Creates the subfolder that one row needs. For the other rows it is the temporary folder
    // itself, and mkpath accepts a folder that exists.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    startForm();
    QVERIFY(chooseLogFile(path));
    QCOMPARE(action("actPositionLog")->text(),
             QStringLiteral("Arrêter l'enregistrement des positions (%1)").arg(shown));
    form()->ShowPosition(byte(100), byte(100));
    // The header and one position: the file named in the menu is the one really being written,
    // accents, spaces and ampersand included.
    QCOMPARE(fileLines(path).size(), 2);
}

void TestField::positionLogRefused_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("reason");

    // The empty path stands for a cancelled dialog, and the empty reason for no box at all.
    QTest::newRow("cancelled") << QString() << QString();
    QTest::newRow("file used as a directory") << "plain/positions.csv"
                                              << "Nom de fichier incorrect";
    QTest::newRow("missing directory") << "missing/positions.csv"
                                       << "Fichier introuvable";
}

void TestField::positionLogRefused()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, reason);

    QFile plain(m_dir->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    // The cancelled row has to stay empty. Joined to the folder it would become a real path, and
    // the dialog would be answered with it instead of being cancelled.
    const QString path = relativePath.isEmpty() ? QString() : m_dir->filePath(relativePath);
    startForm();

    QVERIFY(chooseLogFile(path));
    QCOMPARE(action("actPositionLog")->text(), StartLogText);
    if (reason.isEmpty()) {
        QVERIFY(boxes->boxes().isEmpty());
    } else {
        QTRY_COMPARE(boxes->boxes().size(), 1);
        const ModalCatcher::Box box = boxes->boxes().first();
        QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
        QCOMPARE(box.title, ApplicationTitle);
        QCOMPARE(box.iconKind, int(QMessageBox::Critical));
        // The log's own message, to which the box adds a full stop; logFileRefused checks the same
        // text without it.
        QCOMPARE(box.text, QStringLiteral("Impossible d'ouvrir le fichier des positions %1 : %2.")
                               .arg(path, reason));
    }
    // Display steps go on with no log.
    form()->ShowPosition(byte(100), byte(100));
    QCOMPARE(target()->toolTip(), FirstReadout);
    // Counted again after a display step: a log that failed to open is not tried again at each new
    // position.
    QCOMPARE(boxes->boxes().size(), reason.isEmpty() ? 0 : 1);
}

void TestField::positionLogOnAFullDisk()
{
    writeSettings("[Terrain]\nShowTrail=1\n");
    startForm();
    QVERIFY(openLinkAndSweep());
    const QString path = m_dir->filePath(QStringLiteral("full.csv"));
    QVERIFY(chooseLogFile(path));
    QCOMPARE(action("actPositionLog")->text(),
             QStringLiteral("Arrêter l'enregistrement des positions (full.csv)"));
    // Done while the log is running, so its opening and header have succeeded and the next
    // reading's line is the first write to fail.
    QVERIFY(fillDiskUnderItsOwner(path));

    QVERIFY(readOnce());
    QTRY_COMPARE(boxes->boxes().size(), 1);
    const ModalCatcher::Box box = boxes->boxes().first();
    QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(box.title, ApplicationTitle);
    QCOMPARE(box.text,
             QStringLiteral("Impossible d'écrire le fichier des positions %1 : Disque plein.")
                 .arg(path));
    // The failed write ends the log, and the item offers to start one again.
    QCOMPARE(action("actPositionLog")->text(), StartLogText);

    // The reading's display step was done in full.
    QVERIFY(!target()->isHidden());
    // The marker, its tooltip and the trail are all up to date: a failure of the log takes nothing
    // away from the display of the same reading.
    QCOMPARE(target()->centre(), centreFor(100, 100));
    QCOMPARE(target()->toolTip(), FirstReadout);
    QCOMPARE(overlay()->trail().size(), 1);

    // The log stopped; readings go on without another box.
    m_beacons->setTarget(SecondTarget);
    QVERIFY(readOnce());
    QCOMPARE(target()->centre(), centreFor(133, 67));
    QCOMPARE(overlay()->trail().size(), 2);
    QCOMPARE(boxes->boxes().size(), 1);
}

void TestField::onlyCompletedDisplayStepsAreLogged()
{
    startForm();
    const QString path = m_dir->filePath(QStringLiteral("positions.csv"));
    QVERIFY(chooseLogFile(path));

    form()->ShowPosition(byte(100), byte(100));
    // The header and the line of the first position, kept to compare with the file after the
    // failing step.
    const QStringList placed = fileLines(path);
    QCOMPARE(placed.size(), 2);

    // 0/0 fails before the display step: no line, no dot, the log goes on.
    QVERIFY_THROWS_EXCEPTION(EFloatError, form()->ShowPosition(byte(0), byte(0)));
    QCOMPARE(fileLines(path), placed);
    QCOMPARE(overlay()->trail().size(), 1);
    // The error came from the computation and not from the log, so the log must still be running,
    // as opposed to what a failed write does.
    QVERIFY(action("actPositionLog")->text() != StartLogText);

    // A step without any angle is a completed one: it hides the marker and is logged with empty
    // fields, but it has no place to add to the trail.
    form()->ShowPosition(none(), none());
    const QStringList lines = fileLines(path);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[2].endsWith(QStringLiteral(",,,,,,,,")), qPrintable(lines[2]));
    QCOMPARE(overlay()->trail().size(), 1);
}

void TestField::positionLogOfAnotherFormat()
{
    const QString path = m_dir->filePath(QStringLiteral("ancien journal.csv"));
    const QByteArray before("time,byte_a,byte_b,angle_a_deg,angle_b_deg,x_px,y_px\n"
                            "2024-03-05T07:08:09.012,100,100,45.00,45.00,200,201\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    startForm();

    QVERIFY(chooseLogFile(path));
    QTRY_COMPARE(boxes->boxes().size(), 1);
    const ModalCatcher::Box box = boxes->boxes().first();
    QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(box.title, ApplicationTitle);
    QCOMPARE(box.iconKind, int(QMessageBox::Critical));
    // As plain text, a file name that happens to look like markup is shown as it is.
    QCOMPARE(box.textFormat, Qt::PlainText);
    QCOMPARE(box.text, OtherFormat.arg(path) + QLatin1Char('.'));

    // The log stays off: readings go on and the file keeps its bytes.
    QCOMPARE(action("actPositionLog")->text(), StartLogText);
    form()->ShowPosition(byte(100), byte(100));
    // Neither a header nor the new position may have been added to the refused file.
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(boxes->boxes().size(), 1);
}

// With both angles at 45° the target stands at half the distance on each axis, so each expected
// line is simply `used` halved. Values outside 100 to 100000 are held at the nearer limit, and a
// text that is no number falls back to 3000 without a message.
void TestField::distanceInTheTooltip_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("used");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");

    QTest::newRow("never set") << QByteArray() << 3000 << "x = 1500 mm, y = 1500 mm" << QString();
    QTest::newRow("2000 mm") << QByteArray("BaselineMm=2000\n") << 2000
                             << "x = 1000 mm, y = 1000 mm" << QString();
    // 20 is raised to the lower limit of 100, and the target stands at 50 mm.
    QTest::newRow("below the range")
        << QByteArray("BaselineMm=20\n") << 100 << "x = 50 mm, y = 50 mm" << QString();
    QTest::newRow("above the range") << QByteArray("BaselineMm=1000000\n") << 100000
                                     << "x = 50000 mm, y = 50000 mm" << QString();
    QTest::newRow("not a number") << QByteArray("BaselineMm=deux\n") << 3000
                                  << "x = 1500 mm, y = 1500 mm" << QString();
    // The one row that expects a box: the value has a type that cannot be read as a distance,
    // which is reported before 3000 is used instead.
    QTest::newRow("of another type")
        << QByteArray("BaselineMm=@ByteArray(abcdefgh)\n") << 3000 << "x = 1500 mm, y = 1500 mm"
        << "Echec à l'obtention des données pour 'BaselineMm'";
}

void TestField::distanceInTheTooltip()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, used);
    QFETCH(QString, line);
    QFETCH(QString, error);

    writeSettings("[Terrain]\n" + stored);
    startForm();
    QVERIFY(openLinkAndSweep());
    QVERIFY(readOnce());
    // Pixels and angles do not depend on the distance in millimetres, so the first line is the
    // same for every row.
    QCOMPARE(target()->toolTip().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("x = 200 px, y = 201 px — A = 45,00°, B = 45,00°"));
    QCOMPARE(millimetreLine(), line);
    if (!error.isEmpty()) {
        // Once the reading is over.
        QTRY_COMPARE(boxes->boxes().size(), 1);
        QCOMPARE(boxes->boxes().first().objectName, QStringLiteral("GeneralErrorBox"));
        QCOMPARE(boxes->boxes().first().text, error);
    }

    // Read once: a later change of the file reaches the next start only, and
    // an unreadable value shows one box, not one per reading.
    writeSettings("[Terrain]\nBaselineMm=4000\n");
    m_beacons->setTarget(SecondTarget);
    QVERIFY(readOnce());
    // Two readings, so that a box shown at every use of the distance would be counted.
    QVERIFY(readOnce());
    // (133, 67) lies at 756.81 mm, 1302.95 mm with 3000 mm between the beacons.
    QCOMPARE(millimetreLine(), QStringLiteral("x = %1 mm, y = %2 mm")
                                   .arg(qRound64(756.8119973513888 * used / 3000))
                                   .arg(qRound64(1302.9472716572868 * used / 3000)));
    QCOMPARE(boxes->boxes().size(), error.isEmpty() ? 0 : 1);
}

void TestField::distanceFromTheMenu()
{
    writeSettings("[Terrain]\nBaselineMm=2000\n");
    startForm();
    form()->ShowPosition(byte(133), byte(67));
    QCOMPARE(millimetreLine(), QStringLiteral("x = 505 mm, y = 869 mm"));

    QInputDialog *dialog = openDistanceDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), ApplicationTitle);
    QCOMPARE(dialog->labelText(), QStringLiteral("Distance entre les centres des balises (mm) :"));
    QCOMPARE(dialog->inputMode(), QInputDialog::IntInput);
    QCOMPARE(dialog->intValue(), 2000);
    QCOMPARE(dialog->intMinimum(), 100);
    QCOMPARE(dialog->intMaximum(), 100000);

    // Cancelled: nothing changes.
    dialog->setIntValue(5000);
    dialog->reject();
    // Waits until the dialog is really deleted. The next one has the same name, and a search could
    // otherwise return the old one.
    QTRY_COMPARE(form()->findChild<QInputDialog *>(QStringLiteral("BaselineDialog")), nullptr);
    QCOMPARE(millimetreLine(), QStringLiteral("x = 505 mm, y = 869 mm"));

    // Confirmed: the tooltip follows at once and the settings keep it.
    dialog = openDistanceDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->intValue(), 2000);
    dialog->setIntValue(3000);
    dialog->accept();
    // Read with no pass of the event loop after accept(): the tooltip of the target already placed
    // is worked out again on the spot, without a new reading.
    QCOMPARE(millimetreLine(), QStringLiteral("x = 757 mm, y = 1303 mm"));
    QSettings file(settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Terrain/BaselineMm")).toString(), QStringLiteral("3000"));
    QCOMPARE(file.value(QStringLiteral("parms/BeaconAComPort")).toString(), QStringLiteral("7"));
    form()->ShowPosition(byte(100), byte(100));
    QCOMPARE(target()->toolTip(), FirstReadout);

    // The next start reads it.
    m_window->close();
    startForm();
    QVERIFY(target()->toolTip().isEmpty());
    form()->ShowPosition(byte(100), byte(100));
    QCOMPARE(target()->toolTip(), FirstReadout);
    dialog = openDistanceDialog();
    QVERIFY(dialog);
    // The dialog opens on the distance in use, here the one read back from the settings after the
    // restart.
    QCOMPARE(dialog->intValue(), 3000);
    dialog->reject();
    QVERIFY(boxes->boxes().isEmpty());
}

void TestField::distanceRefusedWrite()
{
    startForm();
    form()->ShowPosition(byte(100), byte(100));
    QInputDialog *dialog = openDistanceDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->intValue(), 3000);
    // Kept to show that the refused write changed nothing in the file.
    const QByteArray before = fileBytes(settingsFile());
    setSettingsWritable(false);
    {
        // As an ordinary user: root would write through the folder's mode.
        FsUidGuard unprivileged;
        dialog->setIntValue(2000);
        dialog->accept();
        QTRY_COMPARE(boxes->boxes().size(), 1);
    }
    const ModalCatcher::Box box = boxes->boxes().first();
    QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(box.title, ApplicationTitle);
    QCOMPARE(box.text, QStringLiteral("Echec à la définition des données pour 'BaselineMm'"));
    QCOMPARE(fileBytes(settingsFile()), before);

    // The new distance holds all the same, for this run.
    QCOMPARE(millimetreLine(), QStringLiteral("x = 1000 mm, y = 1000 mm"));
    form()->ShowPosition(byte(133), byte(67));
    // Also used for positions still to come, not only for the tooltip that was open: 756.81 × 2 /
    // 3 is about 505 and 1302.95 × 2 / 3 about 869.
    QCOMPARE(millimetreLine(), QStringLiteral("x = 505 mm, y = 869 mm"));
}

void TestField::precisionOfAStillTarget()
{
    startForm();
    QVERIFY(openLinkAndSweep());
    // Readings before the panel opens are not part of the measurement.
    QVERIFY(readOnce());
    QVERIFY(!precisionOverlay()->isVisible());

    QVERIFY(choose("actPrecision"));
    TPrecisionPanel *panel = precisionPanel();
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(panel->windowTitle(), QStringLiteral("Précision"));
    QCOMPARE(panelLine("lblCount"), QStringLiteral("Lectures : 0"));

    // A display step without both angles places nothing and counts nowhere.
    form()->ShowPosition(byte(100), none());
    // Still zero after the earlier reading and after a step with one angle only.
    QCOMPARE(panelLine("lblCount"), QStringLiteral("Lectures : 0"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(readOnce());
    QCOMPARE(panelLine("lblCount"), QStringLiteral("Lectures : 3"));
    QCOMPARE(panelLine("lblMean"), QStringLiteral("Moyenne : x = 1500,0 mm, y = 1500,0 mm"));
    // A still target read three times gives identical bytes, so every spread in the panel must be
    // exactly zero.
    QCOMPARE(panelLine("lblSd"), QStringLiteral("Écart type : x = 0,0 mm, y = 0,0 mm"));
    QCOMPARE(panelLine("lblAngles"),
             QStringLiteral("Angles : A σ = 0,00 pas (0,00°), B σ = 0,00 pas (0,00°)"));
    QCOMPARE(panelLine("lblEllipse"), QStringLiteral("Ellipse à 95 % : 0,0 mm × 0,0 mm, 0°"));
    // Where the target really stands, typed in: the readings' bias from it.
    QTest::keyClicks(panel->findChild<QLineEdit *>(QStringLiteral("edTrueX")),
                     QStringLiteral("1497"));
    QTest::keyClicks(panel->findChild<QLineEdit *>(QStringLiteral("edTrueY")),
                     QStringLiteral("1504"));
    // The mean misses the typed position by 1500 - 1497 = 3 mm and 1500 - 1504 = -4 mm, and √(9 +
    // 16) is 5. With no spread between the readings, the root mean square error is the same 5 mm.
    QCOMPARE(panelLine("lblBias"), QStringLiteral("Biais : 5,0 mm — erreur quadratique : 5,0 mm"));

    // The mean is drawn where the marker stands, under it.
    QVERIFY(precisionOverlay()->isVisible());
    QVERIFY(precisionOverlay()->hasMeasurement());
    const QPoint centre = centreFor(100, 100);
    const QImage withMarker = grabTerrain();
    QVERIFY(isRed(withMarker.pixel(centre)));
    // The mean comes from the millimetres, the marker from rounded pixels:
    // they may differ by a pixel.
    const auto crossArmAt = [&](const QImage &image) {
        // Looks near the end of the cross's right arm, clear of the marker that covers its middle,
        // and accepts one pixel of difference in height.
        for (int dy = -1; dy <= 1; ++dy) {
            const QPoint end = centre + QPoint(TPrecisionOverlay::CrossArm - 1, dy);
            if (image.pixel(end) == TPrecisionOverlay::colour().rgb())
                return true;
        }
        return false;
    };
    QVERIFY(crossArmAt(withMarker));

    // Twice the distance, twice every position of the run.
    QInputDialog *dialog = openDistanceDialog();
    QVERIFY(dialog);
    dialog->setIntValue(6000);
    dialog->accept();
    // Still three readings: changing the distance converts the run and does not start it again.
    QCOMPARE(panelLine("lblCount"), QStringLiteral("Lectures : 3"));
    QCOMPARE(panelLine("lblMean"), QStringLiteral("Moyenne : x = 3000,0 mm, y = 3000,0 mm"));
    // The cross stays on the same pixels. Both the mean and the scale have doubled, so its place
    // between the beacons has not changed.
    QVERIFY(crossArmAt(grabTerrain()));

    // Closing ends the measurement: the field loses its drawing, and the
    // next panel starts from nothing.
    QVERIFY(panel->close());
    // The panel is deleted some time after close() returns. `panel` must not be used from here on,
    // which is why the search is made afresh.
    QTRY_VERIFY(!precisionPanel());
    QVERIFY(!precisionOverlay()->isVisible());
    QVERIFY(!crossArmAt(grabTerrain()));
    // A reading made with no panel open, so that the zero expected from the next panel also shows
    // that nothing is gathered in between.
    QVERIFY(readOnce());
    QVERIFY(choose("actPrecision"));
    QTRY_VERIFY(precisionPanel() && precisionPanel()->isVisible());
    QCOMPARE(panelLine("lblCount"), QStringLiteral("Lectures : 0"));
    QCOMPARE(boxes->boxes().size(), 0);
}

void TestField::precisionFollowsAResize()
{
    startForm();
    QVERIFY(openLinkAndSweep());
    QVERIFY(choose("actPrecision"));
    QTRY_VERIFY(precisionPanel());
    // One reading is enough for a mean, and so for the cross.
    QVERIFY(readOnce());
    const auto crossArmAt = [this](QPoint centre) {
        // Grabs the field on every call, since the picture before the resize says nothing about
        // the one after it.
        const QImage image = grabTerrain();
        for (int dy = -1; dy <= 1; ++dy) {
            const QPoint end = centre + QPoint(TPrecisionOverlay::CrossArm - 1, dy);
            if (image.pixel(end) == TPrecisionOverlay::colour().rgb())
                return true;
        }
        return false;
    };
    const QPoint before = centreFor(100, 100);
    QVERIFY(crossArmAt(before));

    // The field grows: the mean is drawn from the new baseline, over the
    // whole new field, whatever part of the window heard of the resize first.
    const int wider = terrain()->width() + 100;
    form()->resize(form()->width() + 100, form()->height());
    QTRY_COMPARE(terrain()->width(), wider);
    // The same angles with the longer baseline. The target stands half-way between the beacons, so
    // it moves right by about half of the pixels gained.
    const QPoint after = centreFor(100, 100);
    QVERIFY(after.x() > before.x());
    QCOMPARE(precisionOverlay()->width(), wider - 2);
    QVERIFY(crossArmAt(after));
    // The cross must have moved, not been drawn a second time.
    QVERIFY(!crossArmAt(before));
}

void TestField::choiceDuringAReadingWaitsForItsEnd_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("message");

    // The path put into the message has a %1 of its own, which stays open for the temporary
    // folder, known only once the row runs.
    QTest::newRow("log of another format")
        << "other log" << OtherFormat.arg(QStringLiteral("%1/other.csv")) + QLatin1Char('.');
    // The %2 stands for the system's reason and stays unfilled: for this row the comparison stops
    // at the colon before it.
    QTest::newRow("log into a folder")
        << "folder log"
        << QStringLiteral("Impossible d'ouvrir le fichier des positions %1/folder.csv : %2.");
    QTest::newRow("trail choice refused")
        << "trail" << QStringLiteral("Echec à la définition des données pour 'ShowTrail'");
    QTest::newRow("distance refused")
        << "distance" << QStringLiteral("Echec à la définition des données pour 'BaselineMm'");
    QTest::newRow("console recording refused")
        << "console" << QStringLiteral("Fichier introuvable.");
}

void TestField::choiceDuringAReadingWaitsForItsEnd()
{
    QFETCH(QString, choice);
    QFETCH(QString, message);

    const QString otherLog = m_dir->filePath(QStringLiteral("other.csv"));
    {
        QFile other(otherLog);
        QVERIFY(other.open(QIODevice::WriteOnly));
        // A first line that is not the log's header, so that choosing this file is refused.
        other.write("a,b\n1,2\n");
    }
    // A folder whose name looks like that of a log file.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.csv")));
    startForm();
    QVERIFY(openLinkAndSweep());
    auto *console = child<TqvConsole>(QStringLiteral("qvConsole"));

    // The beacons hold their replies until the choice has been made inside
    // the reading's wait; the reading then ends on them, well before its
    // deadline.
    m_beacons->setFault(beacons::Fault::NoAnswer);
    // Far longer than the test needs, so the reading can only end on the replies sent below. An
    // early end by time-out would leave its line in the console, which is checked afterwards.
    form()->setReadingDeadlineMs(60000);
    QVector<bool> boxDuringReading;
    // Notes, for each new box, whether a reading was under way at that moment. The order of events
    // could not be worked out afterwards from the list of boxes alone.
    boxes->setOnNewBox([&] { boxDuringReading.append(form()->reading()); });
    // The callback refers to a local variable, while the catcher lives on until cleanup(). It must
    // be taken off however the test ends, a failed check included.
    const auto forget = qScopeGuard([this] { boxes->setOnNewBox({}); });
    auto *readSingle = child<QAbstractButton>(ReadSingleButton);
    // A click on a disabled button would do nothing, and no reading would start.
    QVERIFY(idleUntil([readSingle] { return readSingle->isEnabled(); }));
    bool chosen = false;
    // Runs in the reading's first pass of the event loop.
    QTimer::singleShot(0, this, [&] {
        // A check that fails in here leaves the lambda only and not the test. `chosen` is
        // therefore checked again once the click has returned.
        QVERIFY(form()->reading());
        if (choice == QLatin1String("other log")) {
            chosen = chooseLogFile(otherLog);
        } else if (choice == QLatin1String("folder log")) {
            chosen = chooseLogFile(m_dir->filePath(QStringLiteral("folder.csv")));
        } else if (choice == QLatin1String("console")) {
            chosen = !pickFromContextMenu(console->viewport(), QPoint(10, 10),
                                          QStringLiteral("Enregistrer la console…"))
                          .isEmpty() &&
                     answerFileDialog(QStringLiteral("ConsoleFileDialog"),
                                      m_dir->filePath(QStringLiteral("missing/console.txt")));
            // Lets the choice be acted upon now, while the reading is still waiting, as
            // chooseLogFile() does for the logs.
            QCoreApplication::processEvents();
        } else {
            // Written as an ordinary user: root would write through the
            // folder's mode.
            setSettingsWritable(false);
            // Taken after the folder has been closed to writes, and held until the events below
            // have run, so a write put off to the event loop is refused as well.
            FsUidGuard unprivileged;
            if (choice == QLatin1String("trail")) {
                chosen = choose("actShowTrail");
            } else if (QInputDialog *dialog = openDistanceDialog()) {
                dialog->setIntValue(2000);
                dialog->accept();
                chosen = true;
            }
            QCoreApplication::processEvents();
        }
        // Neither the choice nor the events it ran may have ended the reading.
        QVERIFY(form()->reading());
        // Byte 0x64 is 100, the angle both beacons give for the first target, so the reading ends
        // exactly as if they had answered by themselves. Sent raw, because the fault set above
        // still keeps them silent.
        m_beacons->a().sendRaw(QByteArray("\x64\xFF", 2));
        m_beacons->b().sendRaw(QByteArray("\x64\xFF", 2));
    });
    // The reading runs inside this click, with its own passes of the event loop, and is over when
    // the call returns. The timer has to be armed before it for that reason.
    QTest::mouseClick(readSingle, Qt::LeftButton);
    QVERIFY(!form()->reading());
    QVERIFY(chosen);

    // The reading took its own replies and placed the target.
    QVERIFY(!console->lines().contains(QStringLiteral("*** timeout***")));
    QVERIFY(target()->isVisible());
    QCOMPARE(target()->toolTip().section(QLatin1Char('\n'), 0, 0),
             FirstReadout.section(QLatin1Char('\n'), 0, 0));
    // Then the box came, once.
    QTRY_COMPARE(boxes->boxes().size(), 1);
    // A single false: one box, shown when no reading was running. A box in the middle of the wait
    // would have recorded true.
    QCOMPARE(boxDuringReading, QVector<bool>{false});
    const ModalCatcher::Box box = boxes->boxes().first();
    QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(box.title, ApplicationTitle);
    // The console's message is known only by its ending. The folder's is compared up to its first
    // colon, which leaves the reason out. The others are compared in full, with the temporary
    // folder filled in where the text has a place for it.
    if (choice == QLatin1String("console"))
        QVERIFY2(box.text.endsWith(message), qPrintable(box.text));
    else if (choice == QLatin1String("folder log"))
        QVERIFY2(box.text.startsWith(message.section(QLatin1Char(':'), 0, 0).arg(m_dir->path())),
                 qPrintable(box.text));
    else if (message.contains(QLatin1String("%1")))
        QCOMPARE(box.text, message.arg(m_dir->path()));
    else
        QCOMPARE(box.text, message);
}

void TestField::precisionOfNoisyBeacons()
{
    // Each angle moves by -2..2 steps with equal chances: a spread of
    // sqrt(2) steps.
    m_beacons->setNoise(2, 7);
    // init() does not reset the noise, so it is removed here even when a check fails. Otherwise
    // every later reading would be scattered.
    const auto quiet = qScopeGuard([this] { m_beacons->setNoise(0, 0); });
    startForm();
    QVERIFY(openLinkAndSweep());
    QVERIFY(choose("actPrecision"));
    QTRY_VERIFY(precisionPanel());
    // Enough readings for a steady estimate: with 80 of them, the measured spread is expected to
    // stray from its true value by only about 0.07 step, well inside the 0.25 allowed below.
    constexpr int Readings = 80;
    for (int i = 0; i < Readings; ++i)
        QVERIFY(readOnce());
    const PrecisionSummary &summary = precisionPanel()->summary();
    QCOMPARE(summary.count, Readings);
    // Both spreads are optional and are dereferenced just below, so their presence is checked
    // first.
    QVERIFY(summary.sdStepsA && summary.sdStepsB);
    // The mean of the squares of -2, -1, 0, 1 and 2 is 10 / 5 = 2, hence √2, about 1.41 steps. The
    // accepted range runs from about 1.16 to 1.66.
    QVERIFY2(qAbs(*summary.sdStepsA - std::sqrt(2.0)) < 0.25,
             qPrintable(QString::number(*summary.sdStepsA)));
    QVERIFY2(qAbs(*summary.sdStepsB - std::sqrt(2.0)) < 0.25,
             qPrintable(QString::number(*summary.sdStepsB)));
    // The positions scatter around the still target, both ways.
    QVERIFY(summary.ellipse && summary.ellipse->shortAxisMm > 0);
    // From about 2121 mm away, one step of 0.45° shifts a bearing by some 17 mm at the target.
    // Averaged over 80 readings the error is far smaller, so 30 mm leaves ample room.
    QVERIFY(qAbs(summary.meanMm->x() - 1500) < 30 && qAbs(summary.meanMm->y() - 1500) < 30);
    QVERIFY(panelLine("lblEllipse").startsWith(QStringLiteral("Ellipse à 95 % : ")));
}

// Supplies main() with a QApplication, which the widgets need. The generated file has to be
// included after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestField)
#include "tst_field.moc"
