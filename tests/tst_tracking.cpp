// SPDX-License-Identifier: MIT
// The tracker and the live stream in the real window, against the virtual
// beacons: turned on from the field's menu and kept, the marker and its line,
// the readout, the trail and the position log following the filtered
// position, and one datagram per reading on a real UDP socket.
#include "app/fieldmenu/trackingview.h"
#include "app/mainform.h"
#include "field/TShape.h"
#include "field/TTrackOverlay.h"
#include "field/TTrailOverlay.h"
#include "link/TPositionReader.h"
#include "positioning/TTrail.h"
#include "positioning/positionreadout.h"
#include "support/beaconwindow.h"
#include "support/filedialogdriver.h"
#include "support/modalcatcher.h"
#include "support/testenv.h"
#include "targetpath.h"
#include "tracking/positionstream.h"
#include "tracking/trackingstage.h"
#include "virtualbeacon.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <chrono>
#include <memory>
#include <optional>

namespace {

// Whole menu texts the tests compare against. The stream item shows StreamText only while no
// stream runs; startStream() checks the text that replaces it.
const QString TrackText = QStringLiteral("Suivi (filtre)");
const QString TuneText = QStringLiteral("Agilité du suivi…");
const QString StreamText = QStringLiteral("Diffuser les positions…");

// Splitting "a\nb\n" gives three parts, the last one empty; dropping it makes the list's size the
// number of lines. A file that can't be opened gives an empty list, so the callers' size checks
// fail before any line is indexed.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Each test gets its own beacons, window and temporary directory from init(). Only the
// configuration home is shared by the whole run, so settings that matter to a test are written or
// chosen by it.
class TestTracking : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void motionText_data();
    void motionText();

    void trackerOffLeavesTheWindowAsItWas();
    void trackerFollowsAMovingTarget();
    void trackerChoiceKept();
    void tuningAskedAndKept();
    void streamSendsEachReading();
    void streamResumesAtStart();
    void streamToANameLooksItUpWithoutWaiting();
    void unreadableValueLeavesTheOthers_data();
    void unreadableValueLeavesTheOthers();
    void streamStartedAgainCountsFromOne();

private:
    // Nothing found in the window is cached by these accessors: several tests call start() a
    // second time, and a lookup made afterwards has to reach the form of that start.
    TMainForm *form() const { return m_window->form(); }
    QAction *action(const char *name) const { return m_window->action(name); }
    TShape *target() const { return m_window->child<TShape>(QStringLiteral("shTarget")); }
    TTrackOverlay *trackOverlay() const
    {
        return m_window->child<TTrackOverlay>(QStringLiteral("TrackOverlay"));
    }
    TTrailOverlay *trail() const
    {
        return m_window->child<TTrailOverlay>(QStringLiteral("TrailOverlay"));
    }
    // The tracked readings the window publishes, from now on.
    std::unique_ptr<QSignalSpy> spyTracked() const
    {
        // A spy records only from its construction and is tied to the stage found at that moment.
        // Take it before the reading to be observed, and take a new one after another start().
        return std::make_unique<QSignalSpy>(form()->findChild<TTrackingStage *>(),
                                            &TTrackingStage::tracked);
    }
    // True only when the menu item was chosen and the file dialog was then answered with the path.
    bool startLog(const QString &path);
    // True only when the menu item ends up naming the given host and port, so a dialog that was
    // accepted without starting the stream counts as a failure.
    bool startStream(quint16 port, const QString &host = QStringLiteral("127.0.0.1"));
    TPositionStream *stream() const
    {
        return m_window->child<TPositionStream>(QStringLiteral("PositionStream"));
    }

    QString m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    // Declared after the beacons it is given by reference, so that default destruction also takes
    // the window down first.
    std::unique_ptr<BeaconWindow> m_window;
    // Created by init() and deleted by cleanup(); null between tests.
    ModalCatcher *boxes = nullptr;
};

void TestTracking::initTestCase()
{
    // The temporary home is set up before the application is initialised, so whatever that step
    // looks up there already finds the temporary one.
    m_home = useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
}

void TestTracking::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
    m_beacons->setReplyDelay(0);
    // A fixed position for every test that doesn't set a path of its own.
    m_beacons->setTargetMm(QPointF(1500, 1000));
    m_window = std::make_unique<BeaconWindow>(*m_beacons, m_home);
    // In place before start(), so that boxes raised during the start are caught too.
    boxes = new ModalCatcher(this);
    // Automatic reading at its shortest period, for the moving target.
    QVERIFY(m_window->writeSettings("[Lecture]\nPeriodMs=50\n"));
    // The settings are written first because the window picks them up when it starts.
    QVERIFY(m_window->start());
    // Leaves the link open, so a test can go straight to readOnce().
    QVERIFY(m_window->openLinkAndSweep());
}

void TestTracking::cleanup()
{
    // The order matters: the window uses the beacons and may still have a position log open in the
    // directory, so it goes before both.
    m_window.reset();
    m_beacons.reset();
    m_dir.reset();
    delete boxes;
    boxes = nullptr;
}

bool TestTracking::startLog(const QString &path)
{
    // The file dialog is only looked for when the menu choice succeeded.
    return m_window->chooseFromField("actPositionLog") &&
           answerFileDialog(QStringLiteral("PositionLogDialog"), path);
}

bool TestTracking::startStream(quint16 port, const QString &host)
{
    // With a stream already running the same item stops it, so this helper is for a window that
    // isn't streaming.
    if (!m_window->chooseFromField("actStream"))
        return false;
    // Opened, not run: the menu's click has returned with the dialog up.
    auto *dialog = form()->findChild<QDialog *>(QStringLiteral("StreamDialog"));
    if (!dialog || !dialog->isVisible())
        return false;
    dialog->findChild<QLineEdit *>(QStringLiteral("StreamHostEdit"))->setText(host);
    dialog->findChild<QSpinBox *>(QStringLiteral("StreamPortBox"))->setValue(port);
    dialog->accept();
    // The host appears as it was typed, not as the address it resolves to: "localhost" with port
    // 50000 must read "localhost:50000".
    return action("actStream")->text() ==
           QStringLiteral("Arrêter la diffusion (%1:%2)").arg(host).arg(port);
}

void TestTracking::motionText_data()
{
    // Speeds are given in mm/s and shown in m/s with two decimals and a comma: 823 becomes 0.823,
    // then "0,82".
    QTest::addColumn<double>("speed");
    // An empty optional means no heading, and the expected text then has no "cap" part at all.
    QTest::addColumn<std::optional<double>>("heading");
    QTest::addColumn<QString>("text");

    QTest::newRow("moving") << 823.0 << std::optional<double>(45.2) << "v = 0,82 m/s, cap 45°";
    QTest::newRow("too slow for a heading") << 50.0 << std::optional<double>() << "v = 0,05 m/s";
    QTest::newRow("still") << 0.0 << std::optional<double>() << "v = 0,00 m/s";
    // 359.7 rounds to 360, which has to be shown as 0°, since a heading stays below a full turn.
    QTest::newRow("almost a full turn")
        << 1500.0 << std::optional<double>(359.7) << "v = 1,50 m/s, cap 0°";
}

void TestTracking::motionText()
{
    QFETCH(double, speed);
    QFETCH(std::optional<double>, heading);
    QFETCH(QString, text);
    QCOMPARE(motionReadout(speed, heading), text);
}

void TestTracking::trackerOffLeavesTheWindowAsItWas()
{
    // Off by default: the menu offers it unchecked, nothing of it shows, and
    // the log's filtered columns stay empty.
    QVERIFY(!action("actTracking")->isChecked());
    QCOMPARE(action("actTracking")->text(), TrackText);
    QCOMPARE(action("actTrackingTuning")->text(), TuneText);
    QCOMPARE(action("actStream")->text(), StreamText);
    const QString path = m_dir->filePath(QStringLiteral("positions.csv"));
    QVERIFY(startLog(path));
    auto tracked = spyTracked();
    QVERIFY(m_window->readOnce());
    // A reading is published even with the tracker off; it is its tracking flag that tells the two
    // cases apart.
    QCOMPARE(tracked->size(), 1);
    const auto reading = tracked->at(0).at(0).value<TTrackedReading>();
    QVERIFY(!reading.tracking);
    QVERIFY(trackOverlay()->isHidden());
    QVERIFY(!target()->toolTip().contains(QStringLiteral("v = ")));
    const QStringList lines = fileLines(path);
    // The header and the single reading.
    QCOMPARE(lines.size(), 2);
    // A row has 16 fields, and the filtered ones are 11 to 15. Five empty fields at the end leave
    // exactly five commas in a row.
    QVERIFY2(lines[1].endsWith(QStringLiteral(",,,,,")), qPrintable(lines[1]));
}

void TestTracking::trackerFollowsAMovingTarget()
{
    const QString path = m_dir->filePath(QStringLiteral("positions.csv"));
    QVERIFY(startLog(path));
    QVERIFY(m_window->chooseFromField("actTracking"));
    QVERIFY(action("actTracking")->isChecked());
    QVERIFY(trackOverlay()->isVisible());
    // The overlay shows its count as soon as the tracker is turned on, before any reading.
    QCOMPARE(trackOverlay()->cornerText(), QStringLiteral("Angles rejetés : 0"));

    // The target walks along x at 0,3 m/s, read every 50 ms: the filter
    // gains a velocity that way, and the marker follows the filtered
    // position.
    beacons::MovingPath walk;
    walk.shape = beacons::MovingPath::Shape::Line;
    walk.first = QPointF(300, 1000);
    walk.second = QPointF(2700, 1000);
    // The line is 2400 mm long, so one crossing takes 8 s. Twelve readings at a 50 ms period need
    // about 0.6 s at best, or some 180 mm of travel.
    walk.speedMmS = 300.0;
    m_beacons->setPath(walk, std::chrono::steady_clock::now());
    // Taken after the log was started but before any reading, so that the spy and the log count
    // the same readings.
    auto tracked = spyTracked();
    QVERIFY(m_window->press(QStringLiteral("RzButton5"))); // Lecture automatique Start
    QTRY_VERIFY_WITH_TIMEOUT(tracked->size() >= 12, 20000);
    QVERIFY(m_window->press(QStringLiteral("RzButton6"))); // Stop
    // A reading may still be under way when Stop is pressed. Waiting for the reader to be idle
    // makes sure the last tracked reading is also the one on the marker, in the trail and in the
    // log.
    QTRY_VERIFY(!form()->findChild<TPositionReader *>()->reading());
    const auto last = tracked->last().at(0).value<TTrackedReading>();
    QVERIFY(last.tracking);
    // Checked before the dereference below; a failed QVERIFY leaves the test function.
    QVERIFY(last.step.estimate);
    const TTrackEstimate &estimate = *last.step.estimate;
    // The true velocity is 300 mm/s along x. The wide margin leaves the filter room to converge,
    // while a filter that gained no velocity still fails.
    QVERIFY2(estimate.velocityMmS.x() > 100, qPrintable(QString::number(estimate.velocityMmS.x())));
    QVERIFY2(std::abs(estimate.positionMm.y() - 1000) < 60,
             qPrintable(QString::number(estimate.positionMm.y())));

    // The marker stands at the filtered position, the line goes from it.
    const std::optional<QPoint> filtered =
        form()->findChild<TTrackingView *>()->filteredPixels(last);
    // The position is optional, and it is dereferenced for the trail's check further down.
    QVERIFY(filtered);
    QVERIFY(trackOverlay()->velocityLineEnd());
    // The target moves towards greater x, so the line has to end to the right of the marker's
    // centre.
    QVERIFY(trackOverlay()->velocityLineEnd()->x() > target()->centre().x());
    // The trail's newest dot is the filtered one.
    QCOMPARE(trail()->trail().at(trail()->trail().size() - 1), *filtered);

    // The readout adds the speed and heading.
    QVERIFY2(
        target()->toolTip().contains(motionReadout(estimate.speedMmS(), estimate.headingDeg())),
        qPrintable(target()->toolTip()));

    // Each line of the log ends with the filtered columns.
    const QStringList lines = fileLines(path);
    // One row per published reading, plus the header.
    QCOMPARE(lines.size(), tracked->size() + 1);
    const QStringList fields = lines.last().split(QLatin1Char(','));
    QCOMPARE(fields.size(), 16);
    // The log keeps tenths, so the estimate is rounded the same way before comparing: 1234.56 is
    // written as 1234.6. Fields 11 and 12 hold the filtered position, 13 the velocity along x and
    // 15 the total of rejected angles.
    QCOMPARE(fields[11].toDouble(), std::round(estimate.positionMm.x() * 10) / 10);
    QCOMPARE(fields[13].toDouble(), std::round(estimate.velocityMmS.x() * 10) / 10);
    QCOMPARE(fields[15], QString::number(last.rejectedTotal));
}

void TestTracking::trackerChoiceKept()
{
    QVERIFY(m_window->chooseFromField("actTracking"));
    // Read while the window is still running: the choice must be stored when it is made, not when
    // the window closes.
    QSettings file(m_window->settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Suivi/On")).toString(), QStringLiteral("1"));

    // The next start tracks from the first reading.
    QVERIFY(m_window->start());
    // The menu wasn't touched since this start, so the check mark can only come from the settings.
    QVERIFY(action("actTracking")->isChecked());
    QVERIFY(m_window->openLinkAndSweep());
    auto tracked = spyTracked();
    QVERIFY(m_window->readOnce());
    QCOMPARE(tracked->size(), 1);
    QVERIFY(tracked->at(0).at(0).value<TTrackedReading>().tracking);
}

void TestTracking::tuningAskedAndKept()
{
    QVERIFY(m_window->chooseFromField("actTrackingTuning"));
    auto *dialog = form()->findChild<QDialog *>(QStringLiteral("TrackingDialog"));
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    auto *agility = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("AgilityBox"));
    QCOMPARE(agility->value(), 1.0);
    // French decimals, and the range of the agility.
    QCOMPARE(agility->text(), QStringLiteral("1,0"));
    // QDoubleSpinBox clamps to its range, so 50 becomes the maximum, 10.
    agility->setValue(50);
    QCOMPARE(agility->value(), 10.0);
    agility->setValue(2.5);
    dialog->findChild<QDoubleSpinBox *>(QStringLiteral("LagABox"))->setValue(10);
    dialog->findChild<QDoubleSpinBox *>(QStringLiteral("LagBBox"))->setValue(25);
    dialog->accept();

    // The accepted values are in force at once, without a restart; the second look, after start(),
    // shows that they were also kept.
    const TTrackerSettings now = form()->findChild<TTrackingStage *>()->settings();
    QCOMPARE(now.agilityMps2, 2.5);
    QCOMPARE(now.lagMsA, 10.0);
    QCOMPARE(now.lagMsB, 25.0);
    QVERIFY(m_window->start());
    const TTrackerSettings after = form()->findChild<TTrackingStage *>()->settings();
    QCOMPARE(after.agilityMps2, 2.5);
    QCOMPARE(after.lagMsA, 10.0);
    QCOMPARE(after.lagMsB, 25.0);
}

void TestTracking::streamSendsEachReading()
{
    QUdpSocket listener;
    // Port 0 lets the system choose a free port, so the listener must be bound before its port can
    // be given to the stream.
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    QVERIFY(startStream(listener.localPort()));
    QVERIFY(m_window->chooseFromField("actTracking"));
    const QString path = m_dir->filePath(QStringLiteral("positions.csv"));
    QVERIFY(startLog(path));

    // Stream, tracker and log are all on before the first reading, so datagram 1 belongs to the
    // first row after the header, and so on.
    for (int reading = 0; reading < 3; ++reading)
        QVERIFY(m_window->readOnce());
    const QStringList lines = fileLines(path);
    QCOMPARE(lines.size(), 4);
    for (int reading = 0; reading < 3; ++reading) {
        QTRY_VERIFY(listener.hasPendingDatagrams());
        const QByteArray data = listener.receiveDatagram().data();
        QVERIFY(data.endsWith('\n'));
        const QJsonObject object = QJsonDocument::fromJson(data).object();
        // The sequence starts at 1, as does the index of the first data row in the log.
        QCOMPARE(object.value(QStringLiteral("seq")).toInteger(), reading + 1);
        QCOMPARE(object.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        // The same reading as the log's row: its filtered position and bytes.
        const QStringList fields = lines[reading + 1].split(QLatin1Char(','));
        // Both sides carry the same rounding to tenths, so they compare as equal although one went
        // through JSON and the other through CSV.
        QCOMPARE(object.value(QStringLiteral("x_mm")).toDouble(), fields[11].toDouble());
        QCOMPARE(object.value(QStringLiteral("y_mm")).toDouble(), fields[12].toDouble());
        const QJsonObject raw = object.value(QStringLiteral("raw")).toObject();
        QCOMPARE(raw.value(QStringLiteral("a")).toInt(), fields[1].toInt());
        QCOMPARE(raw.value(QStringLiteral("b")).toInt(), fields[2].toInt());
    }

    // Stopped from the same item, and kept off.
    QVERIFY(m_window->chooseFromField("actStream"));
    QCOMPARE(action("actStream")->text(), StreamText);
    QVERIFY(m_window->readOnce());
    // A datagram is sent before the reading's display step returns.
    QCoreApplication::processEvents();
    QVERIFY(!listener.hasPendingDatagrams());
    QSettings file(m_window->settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Diffusion/On")).toString(), QStringLiteral("0"));
}

void TestTracking::streamResumesAtStart()
{
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    QVERIFY(startStream(listener.localPort()));
    QSettings file(m_window->settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Diffusion/Port")).toInt(), int(listener.localPort()));

    // No dialog this time: the host, the port and the fact that the stream was on all come from
    // the settings.
    QVERIFY(m_window->start());
    QCOMPARE(action("actStream")->text(),
             QStringLiteral("Arrêter la diffusion (127.0.0.1:%1)").arg(listener.localPort()));
    QVERIFY(m_window->openLinkAndSweep());
    QVERIFY(m_window->readOnce());
    QTRY_VERIFY(listener.hasPendingDatagrams());
    // For a missing key isNull() is false, since the value is then undefined. The velocity must
    // therefore be present in the object as an explicit null.
    const QJsonObject object = QJsonDocument::fromJson(listener.receiveDatagram().data()).object();
    // Without the tracker: the raw position and no velocity.
    QVERIFY(object.value(QStringLiteral("vx_mm_s")).isNull());
    QVERIFY(!object.value(QStringLiteral("x_mm")).isNull());
}

void TestTracking::streamToANameLooksItUpWithoutWaiting()
{
    // Both families: "localhost" may come as ::1 or 127.0.0.1.
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::Any, 0));
    const QString localhost = QStringLiteral("localhost");
    QVERIFY(startStream(listener.localPort(), localhost));
    // The menu's click has returned before the name has its address: the
    // window went on answering meanwhile.
    QVERIFY(stream()->resolving());
    // The reading waits for the lookup to end, so that its datagram has an address to go to.
    QTRY_VERIFY(!stream()->resolving());
    QVERIFY(m_window->readOnce());
    QTRY_VERIFY(listener.hasPendingDatagrams());
    QSettings file(m_window->settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Diffusion/Host")).toString(), localhost);

    // At start as well.
    bool lookedUpAfterStart = false;
    // The state is noted inside the callback because the lookup may be over by the time start()
    // returns. The flag begins as false, so a callback that never ran fails the check as well.
    QVERIFY(m_window->start([&](TMainForm &form) {
        lookedUpAfterStart = form.findChild<TPositionStream *>()->resolving();
    }));
    QVERIFY(lookedUpAfterStart);
    QCOMPARE(action("actStream")->text(),
             QStringLiteral("Arrêter la diffusion (localhost:%1)").arg(listener.localPort()));
    QVERIFY(m_window->openLinkAndSweep());
    QTRY_VERIFY(!stream()->resolving());
    // The datagram of the first reading was only seen as pending, never taken. Without emptying
    // the queue, the last check would pass on that old one.
    while (listener.hasPendingDatagrams())
        listener.receiveDatagram();
    QVERIFY(m_window->readOnce());
    QTRY_VERIFY(listener.hasPendingDatagrams());
}

void TestTracking::unreadableValueLeavesTheOthers_data()
{
    // The first two columns are raw settings text, put into the file as they stand; the last two
    // are the values expected in force afterwards.
    QTest::addColumn<QByteArray>("tracking");
    QTest::addColumn<QByteArray>("streamHost");
    QTest::addColumn<double>("agility");
    QTest::addColumn<double>("lagMsB");

    // In an INI file QSettings reads an unquoted comma as a list separator, so "1,5" arrives as a
    // list of two strings and not as a number. The agility falls back to 1.0 while the lag of 25
    // stays.
    QTest::newRow("agility in French decimals")
        << QByteArray("Agility=1,5\nLagBMs=25\n") << QByteArray("127.0.0.1") << 1.0 << 25.0;
    // The reverse case: the lag falls back to 0 and the agility of 2.5 stays.
    QTest::newRow("lag no number")
        << QByteArray("Agility=2.5\nLagBMs=x\n") << QByteArray("127.0.0.1") << 2.5 << 0.0;
    // The stream goes to its default host, the tracker as kept.
    QTest::newRow("stream's host of another type")
        << QByteArray("Agility=2.5\nLagBMs=25\n") << QByteArray("@ByteArray(x)") << 2.5 << 25.0;
}

void TestTracking::unreadableValueLeavesTheOthers()
{
    QFETCH(QByteArray, tracking);
    QFETCH(QByteArray, streamHost);
    QFETCH(double, agility);
    QFETCH(double, lagMsB);

    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    const QByteArray port = QByteArray::number(listener.localPort());
    // Each tracking value ends with a newline, which puts the next section's header on a line of
    // its own. The window from init() is already running, so these settings need another start()
    // to take effect.
    QVERIFY(m_window->writeSettings("[Suivi]\nOn=1\nLagAMs=10\n" + tracking +
                                    "[Diffusion]\nOn=1\nHost=" + streamHost + "\nPort=" + port +
                                    "\n"));
    // Forgets anything caught during init(), so that the count below concerns this start alone.
    boxes->clear();
    QVERIFY(m_window->start());

    // One box for the value that falls back; every other one is in force.
    QTRY_COMPARE(boxes->boxes().size(), 1);
    QVERIFY(action("actTracking")->isChecked());
    QVERIFY(trackOverlay()->isVisible());
    const TTrackerSettings now = form()->findChild<TTrackingStage *>()->settings();
    QCOMPARE(now.agilityMps2, agility);
    QCOMPARE(now.lagMsA, 10.0);
    QCOMPARE(now.lagMsB, lagMsB);
    // The same text is expected in each row, because the default host that replaces the unreadable
    // one is also 127.0.0.1.
    QCOMPARE(action("actStream")->text(),
             QStringLiteral("Arrêter la diffusion (127.0.0.1:%1)").arg(listener.localPort()));
    QVERIFY(m_window->openLinkAndSweep());
    auto tracked = spyTracked();
    QVERIFY(m_window->readOnce());
    QVERIFY(tracked->at(0).at(0).value<TTrackedReading>().tracking);
    QTRY_VERIFY(listener.hasPendingDatagrams());
}

void TestTracking::streamStartedAgainCountsFromOne()
{
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    // QVERIFY returns without a value and can't be used in a lambda that returns one. A failed
    // reading or a datagram that doesn't come in time gives -1 instead, which matches no expected
    // number.
    const auto seqOfNextReading = [&] {
        if (!m_window->readOnce() ||
            !QTest::qWaitFor([&] { return listener.hasPendingDatagrams(); }))
            return qint64(-1);
        return QJsonDocument::fromJson(listener.receiveDatagram().data())
            .object()
            .value(QStringLiteral("seq"))
            .toInteger();
    };
    QVERIFY(startStream(listener.localPort()));
    QCOMPARE(seqOfNextReading(), 1);
    QCOMPARE(seqOfNextReading(), 2);
    QVERIFY(m_window->chooseFromField("actStream"));
    // The same host and port as before, so only the restart can explain a count that goes back to
    // 1 where a continued one would give 3.
    QVERIFY(startStream(listener.localPort()));
    QCOMPARE(seqOfNextReading(), 1);
}

// Creates the application object before the test class runs, which initTestCase() relies on when
// it uses qApp.
QTEST_MAIN(TestTracking)
#include "tst_tracking.moc"
