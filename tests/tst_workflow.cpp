// SPDX-License-Identifier: MIT
// The operator's whole workflow on the real window, with virtual beacons on
// real pseudo-terminals: the six commands and their rules, readings once and
// every two seconds, and what a reading does with odd, late or missing replies.
#include "app/mainform.h"
#include "app/widgets/TApdStatusLight.h"
#include "base/errors.h"
#include "console/qvConsole.h"
#include "field/TShape.h"
#include "link/TApdComPort.h"
#include "positioning/triangulation.h"
#include "support/eventloop.h"
#include "support/modalcatcher.h"
#include "support/openfiles.h"
#include "support/testenv.h"
#include "virtualbeacon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using beacons::FieldPoint;
using beacons::Side;
using Fault = beacons::Fault;

namespace {

// Object names of the six command buttons, numbered in the order enabledButtons() probes them. A
// string such as "1345" therefore reads as initialisation, sweeping stop, single reading and
// automatic start enabled, with sweeping start and automatic stop disabled.
const QString InitButton = QStringLiteral("RzButton1");
const QString StartSweepButton = QStringLiteral("RzButton2");
const QString StopSweepButton = QStringLiteral("RzButton3");
const QString ReadSingleButton = QStringLiteral("RzButton4");
const QString AutoStartButton = QStringLiteral("RzButton5");
const QString AutoStopButton = QStringLiteral("RzButton6");

// The first five texts are compared whole with the status pane, the last three whole with console
// lines. A change of wording, accent or final full stop in the application has to be repeated
// here.
const QString InitSent = QStringLiteral("Séquence d'initialisation envoyée.");
const QString SweepingOn = QStringLiteral("Balayage activé");
const QString SweepingOff = QStringLiteral("Balayage désactivé");
const QString AutoReadOn = QStringLiteral("Lecture automatique activée.");
const QString AutoReadOff = QStringLiteral("Lecture automatique désactivée.");
const QString TimeoutLine = QStringLiteral("*** timeout***");
const QString RequestA = QStringLiteral("[TxA] ?");
const QString RequestB = QStringLiteral("[TxB] ?");

// Short enough to keep the suite quick, long enough for a byte to cross a pty.
constexpr int ShortDeadlineMs = 1000;
// A reading that a stop must end; running to this deadline shows it did not.
constexpr int LongDeadlineMs = 10000;
// Two ticks of the 2000 ms timer and some room.
constexpr int TwoTicksMs = 6000;

// Two distinct points, so that a marker still standing where a reading of FirstTarget put it can
// be told from one placed by a reading of SecondTarget.
const FieldPoint FirstTarget{0.5, 0.5};
const FieldPoint SecondTarget{0.3, 0.6};

// The modes build on one another: enterMode() reaches each one by pressing through those listed
// before it.
enum class Mode { NotInitialised, Initialised, Sweeping, AutomaticReading };

// Builds the console line for one received byte, in two upper-case hex digits padded with a zero:
// byte 10 from A gives "[RxA] 0A", byte 255 from B gives "[RxB] FF".
QString rxLine(Side side, int byte)
{
    return QStringLiteral("[Rx%1] %2")
        .arg(side == Side::A ? QLatin1Char('A') : QLatin1Char('B'))
        .arg(QString::number(byte, 16).rightJustified(2, QLatin1Char('0')).toUpper());
}

// Builds raw line data from numbers. A zero is kept as a byte, where a string literal would end at
// it: bytes({0x00, 0xFF}) has size 2. Values are expected to fit in one byte, since char(v) keeps
// just the low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

// The buttons enabled once the application has gone idle, by their numbers.
#define IDLE_COMPARE_BUTTONS(expected)                                                             \
    do {                                                                                           \
        idleUntil([&] { return enabledButtons() == QString(expected); });                          \
        QCOMPARE(enabledButtons(), QString(expected));                                             \
    } while (false)

// Lets Mode travel in the test tables, whose cells are stored as variants by addColumn<Mode>() and
// read back by QFETCH.
Q_DECLARE_METATYPE(Mode)

class TestWorkflow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase() once before the tests, and init() and cleanup() around each
    // test function and each of its data rows. Every row therefore gets a new window, while the
    // pair of beacons is shared.
    void initTestCase();
    void init();
    void cleanup();

    void everythingDisabledWithTheLinkClosedAtStart();
    void modes_data();
    void modes();
    void initialisationAndSweeping();
    void refusedWhenTheRuleFails_data();
    void refusedWhenTheRuleFails();
    void staleButtonsDuringASingleReading();
    void shortcuts_data();
    void shortcuts();
    void shortcutsFromAToolWindow_data();
    void shortcutsFromAToolWindow();

    void singleReadingPlacesTheTarget_data();
    void singleReadingPlacesTheTarget();
    void automaticReadingAtOnceThenEveryTick();
    void ticksNeverComeEarly();
    void autoStopEndsTheReading_data();
    void autoStopEndsTheReading();
    void sweepStopDuringAutomaticReading();

    void neitherBeaconAnswers();
    void replies_data();
    void replies();
    void lateReplyNeverShiftsTheReadings();
    void waitingBytesAreNotCounted_data();
    void waitingBytesAreNotCounted();
    void nestedReadingDoesNothing();
    void menuOrDialogDuringAReading_data();
    void menuOrDialogDuringAReading();
    void failingConsoleRecordingLetsCommandsOut();
    void failingConsoleRecordingDuringAReading();
    void bothAnglesZero();
    void linkClosedDuringTheWait();
    void linkClosedDuringAutomaticReading();
    void windowClosedDuringAReading();

private:
    // Finds a child of the window by object name and type. A missing child aborts the run through
    // qFatal, so callers use the result without a null check.
    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        T *found = form->findChild<T *>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }
    QAbstractButton *button(const QString &name) const { return child<QAbstractButton>(name); }
    TShape *target() const { return child<TShape>(QStringLiteral("shTarget")); }
    TqvConsole *console() const { return child<TqvConsole>(QStringLiteral("qvConsole")); }
    QString status() const { return child<QLabel>(QStringLiteral("StatusPane"))->text(); }
    bool lit(const char *light) const
    {
        return child<TApdStatusLight>(QString::fromLatin1(light))->Lit();
    }
    QTimer *timerRead() const { return child<QTimer>(QStringLiteral("TimerRead")); }
    TApdComPort *port(Side side) const
    {
        return child<TApdComPort>(side == Side::A ? QStringLiteral("ApdComPortA")
                                                  : QStringLiteral("ApdComPortB"));
    }
    // Not the opposite of outlinesClear(): with a single outline drawn both return false. Tests
    // check the one they expect, so a half-done change fails.
    bool outlinesDrawn() const
    {
        return child<TShape>(QStringLiteral("shBeaconA"))->penVisible() &&
               child<TShape>(QStringLiteral("shBeaconB"))->penVisible();
    }
    bool outlinesClear() const
    {
        return !child<TShape>(QStringLiteral("shBeaconA"))->penVisible() &&
               !child<TShape>(QStringLiteral("shBeaconB"))->penVisible();
    }

    // The buttons enabled now, by their number: "1345" while sweeping.
    QString enabledButtons() const;
    QStringList lines() const { return console()->lines(); }
    // Here `mark` is a line count taken earlier, so the result holds just what the console gained
    // since then. Take the mark before the press, as the press runs the whole command.
    QStringList linesSince(int mark) const { return lines().mid(mark); }
    int countOf(const QString &line) const { return int(lines().count(line)); }

    // Toggles the link through its check box and tells whether the check state really changed.
    bool clickActives();
    // Waits for the button's rule to enable it, then clicks it.
    bool press(const QString &name);
    // Expects a window fresh from init(), not initialised and with its link open. On false the
    // window may be left part of the way, so callers wrap it in QVERIFY.
    bool enterMode(Mode mode);
    // One good reading of FirstTarget, so that the marker stands somewhere.
    bool placeTarget();
    // Where the marker's top left corner belongs for two angle bytes, in the same coordinates as
    // targetTopLeft().
    QPoint expectedTopLeft(int angleA, int angleB) const;
    QPoint targetTopLeft() const { return {target()->Left(), target()->Top()}; }
    // Runs `step` once from the event loop as soon as a reading waits.
    void whileReading(std::function<void()> step);
    // Whether the reading was over by the event-loop pass after this call:
    // set a moment later, read once the reading is over.
    void noteReadingAtNextPass(bool *stillReading);

    // Shared by the whole run, as the port settings written in initTestCase() hold its device
    // paths. Its fault, delay and target outlast a test and are put back by init().
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    // Context of one test's watchers and connections, which capture its locals.
    std::unique_ptr<QObject> scope;
    // The window under test, rebuilt for each row, so modes, console lines and the marker do not
    // carry over.
    std::unique_ptr<TMainForm> form;
    ModalCatcher *boxes = nullptr;
};

void TestWorkflow::initTestCase()
{
    // The configuration home is set before QSettings is first used here, so the port settings
    // below and the windows created later go by the same place.
    useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                       QStringLiteral("Orvela"));
    // The two pairs of settings belong together: beacon A is given port number 7 and the entry
    // COM7 gives the device path of virtual beacon A, and likewise 8, COM8 and beacon B.
    settings.setValue(QStringLiteral("ports/COM7"), m_beacons->a().devicePath());
    settings.setValue(QStringLiteral("ports/COM8"), m_beacons->b().devicePath());
    settings.setValue(QStringLiteral("parms/BeaconAComPort"), 7);
    settings.setValue(QStringLiteral("parms/BeaconBComPort"), 8);
}

void TestWorkflow::init()
{
    // The beacons outlive each test, so the fault, delay and target left by the previous one are
    // undone before the new window starts.
    m_beacons->setFault(Fault::None);
    m_beacons->setReplyDelay(beacons::DefaultReplyDelayMs);
    m_beacons->setTarget(FirstTarget);
    scope = std::make_unique<QObject>();
    // In place before the window is built and started, so that a box raised during start-up
    // already meets the catcher.
    boxes = new ModalCatcher(this);
    form = std::make_unique<TMainForm>();
    form->startUp();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // This one test needs the link as it is at start, closed. It is picked out by its name as a
    // string, so renaming the slot means changing the string too, or the test would begin with the
    // link open.
    if (QLatin1String(QTest::currentTestFunction()) !=
        QLatin1String("everythingDisabledWithTheLinkClosedAtStart")) {
        QVERIFY(clickActives());
        QVERIFY(form->LinkActive());
    }
    // Tests compare the received bytes as a whole, so each begins with both records empty.
    m_beacons->a().clearReceived();
    m_beacons->b().clearReceived();
}

void TestWorkflow::cleanup()
{
    // The watchers go first: they hold references to locals of a test function that has already
    // returned, early if a check failed, and they use the window. The window goes next, and the
    // catcher last, so it is still there while the window is destroyed.
    scope.reset();
    form.reset();
    delete boxes;
    boxes = nullptr;
    // An override cursor belongs to the application and would outlast the window; this fails any
    // test that leaves the busy cursor set.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

QString TestWorkflow::enabledButtons() const
{
    // Digits are added in rising order, so expected strings must be sorted too. An empty string
    // means that no command is available.
    QString enabled;
    for (int n = 1; n <= 6; ++n)
        if (button(QStringLiteral("RzButton%1").arg(n))->isEnabled())
            enabled += QString::number(n);
    return enabled;
}

bool TestWorkflow::clickActives()
{
    // The click lands 8 pixels from the left edge, on the box itself, because the middle of the
    // widget may lie outside the part that reacts. Comparing the state before and after turns a
    // click without effect into false.
    auto *actives = child<QCheckBox>(QStringLiteral("chkComOpened"));
    const bool was = actives->isChecked();
    QTest::mouseClick(actives, Qt::LeftButton, {}, QPoint(8, actives->height() / 2));
    return actives->isChecked() != was;
}

bool TestWorkflow::press(const QString &name)
{
    // A click on a disabled button is lost, hence the wait for the rules to enable it. The click
    // is delivered directly: when this returns the command has run, including the whole wait of a
    // reading. Anything meant to happen during a reading must be arranged before the call.
    QAbstractButton *b = button(name);
    if (!idleUntil([b] { return b->isEnabled(); })) {
        qWarning("%s stayed disabled", qPrintable(name));
        return false;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

bool TestWorkflow::enterMode(Mode mode)
{
    // The bytes each beacon should have received are collected along the way. For automatic
    // reading they end up as "UUUUU>?" for A and "UUUUU<?" for B.
    QByteArray toA;
    QByteArray toB;
    if (mode != Mode::NotInitialised) {
        if (!press(InitButton))
            return false;
        toA += "UUUUU";
        toB += "UUUUU";
    }
    if (mode == Mode::Sweeping || mode == Mode::AutomaticReading) {
        if (!press(StartSweepButton))
            return false;
        toA += ">";
        toB += "<";
    }
    if (mode == Mode::AutomaticReading) {
        if (!press(AutoStartButton))
            return false;
        toA += "?";
        toB += "?";
    }
    // Cleared only once everything sent has arrived, so no byte of it lingers.
    const bool arrived = QTest::qWaitFor(
        [&] { return m_beacons->a().received() == toA && m_beacons->b().received() == toB; });
    m_beacons->a().clearReceived();
    m_beacons->b().clearReceived();
    // The mode counts as reached once the exact bytes have arrived and no reading is waiting. For
    // automatic reading this means that the reading made at once is over as well.
    return arrived && !form->reading();
}

bool TestWorkflow::placeTarget()
{
    // Needs a mode in which the single reading button is enabled, such as Sweeping. Tests call it
    // to have a known marker position, from which a later reading can be seen to keep, move or
    // hide the marker.
    m_beacons->setTarget(FirstTarget);
    if (!press(ReadSingleButton))
        return false;
    const QPoint expected = expectedTopLeft(beacons::angleByteFor(Side::A, FirstTarget),
                                            beacons::angleByteFor(Side::B, FirstTarget));
    const bool placed = !form->reading() && !target()->isHidden() && targetTopLeft() == expected;
    // Drops the "?" of this reading, so that the test's own comparisons start from nothing again.
    m_beacons->a().clearReceived();
    m_beacons->b().clearReceived();
    return placed;
}

QPoint TestWorkflow::expectedTopLeft(int angleA, int angleB) const
{
    // Uses the same triangulate() as its own test suite, so what is checked here is the placing.
    // With both angles 100 and a baseline of 401 the point is (200, 201); the origin is added and
    // half the marker's size taken off, as the marker is centred on the point. Angles must lie in
    // 0 to 255, since the cast to quint8 would wrap others.
    const TTriangulation at = triangulate(quint8(angleA), quint8(angleB), form->baseline());
    return {at.Rx + form->originX() - target()->Width() / 2,
            at.Ry + form->originY() - target()->Height() / 2};
}

void TestWorkflow::whileReading(std::function<void()> step)
{
    // Polls every millisecond. The press that starts a reading does not return before the reading
    // ends, so the timer gets its turn inside the reading's own event loop. Call this before the
    // press. If no reading ever waits, the step does not run and the timer goes with `scope`.
    auto *watch = new QTimer(scope.get());
    watch->setInterval(1);
    connect(watch, &QTimer::timeout, scope.get(), [this, watch, step = std::move(step)] {
        if (!form || !form->reading())
            return;
        // Stopped before the step, because a step may run events itself and a further tick would
        // then enter it a second time. The timer is deleted later, as this code is running from
        // its own signal.
        watch->stop();
        watch->deleteLater();
        step();
    });
    watch->start();
}

// `stillReading` must stay valid until the next pass. It is first set to true, so that a
// QTRY_VERIFY on its negation waits for the pass to have taken place.
void TestWorkflow::noteReadingAtNextPass(bool *stillReading)
{
    *stillReading = true;
    // A zero timer fires on the next pass of whichever event loop is running. Were the reading
    // still waiting, that would be its own loop, and reading() would be true there.
    QTimer::singleShot(0, scope.get(), [this, stillReading] { *stillReading = form->reading(); });
}

// ---------------------------------------------------------------- commands

void TestWorkflow::everythingDisabledWithTheLinkClosedAtStart()
{
    // No button is enabled with the link closed; opening it enables initialisation alone, as the
    // later commands each need an earlier one.
    IDLE_COMPARE_BUTTONS(QString());
    QVERIFY(clickActives());
    IDLE_COMPARE_BUTTONS(QStringLiteral("1"));
}

void TestWorkflow::modes_data()
{
    // The two strings give the enabled buttons of a mode with the link open and closed; the two
    // flags give the state that must survive closing and opening it.
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("enabledWithLink");
    QTest::addColumn<QString>("enabledWithoutLink");
    QTest::addColumn<bool>("sweeping");
    QTest::addColumn<bool>("autoRead");
    QTest::newRow("not initialised") << Mode::NotInitialised << "1"
                                     << "" << false << false;
    QTest::newRow("initialised") << Mode::Initialised << "12"
                                 << "" << false << false;
    QTest::newRow("sweeping") << Mode::Sweeping << "1345"
                              << "" << true << false;
    // The automatic Stop stays available with the link closed.
    QTest::newRow("automatic reading") << Mode::AutomaticReading << "136"
                                       << "6" << true << true;
}

void TestWorkflow::modes()
{
    QFETCH(Mode, mode);
    QFETCH(QString, enabledWithLink);
    QFETCH(QString, enabledWithoutLink);
    QFETCH(bool, sweeping);
    QFETCH(bool, autoRead);

    QVERIFY(enterMode(mode));
    IDLE_COMPARE_BUTTONS(enabledWithLink);

    // Closing and opening the link again keeps the mode and its indicators.
    for (const QString &expected : {enabledWithoutLink, enabledWithLink}) {
        // The first pass closes the link and the second opens it again, which is why the list puts
        // the string without the link first.
        QVERIFY(clickActives());
        IDLE_COMPARE_BUTTONS(expected);
        QCOMPARE(form->beaconsInitialised(), mode != Mode::NotInitialised);
        QCOMPARE(form->sweeping(), sweeping);
        QCOMPARE(form->autoRead(), autoRead);
        QCOMPARE(lit("ledSweaping"), sweeping);
        QCOMPARE(outlinesDrawn(), sweeping);
        // Checked beside outlinesDrawn() because a single outline left on or off would get past
        // one of the two checks.
        QCOMPARE(outlinesClear(), !sweeping);
        QCOMPARE(lit("ledAutoRead"), autoRead);
        QCOMPARE(timerRead()->isActive(), autoRead);
    }
    QVERIFY(form->LinkActive());
}

void TestWorkflow::initialisationAndSweeping()
{
    auto &a = m_beacons->a();
    auto &b = m_beacons->b();

    QVERIFY(press(InitButton));
    // The press has already run the command, but its bytes still have to cross the
    // pseudo-terminal, so the beacons are polled while status and mode are checked directly.
    QTRY_COMPARE(a.received(), QByteArray("UUUUU"));
    QTRY_COMPARE(b.received(), QByteArray("UUUUU"));
    QCOMPARE(status(), InitSent);
    QVERIFY(form->beaconsInitialised());
    IDLE_COMPARE_BUTTONS(QStringLiteral("12"));

    QVERIFY(press(StartSweepButton));
    QTRY_COMPARE(a.received(), QByteArray("UUUUU>"));
    QTRY_COMPARE(b.received(), QByteArray("UUUUU<"));
    QCOMPARE(status(), SweepingOn);
    QVERIFY(outlinesDrawn());
    QVERIFY(lit("ledSweaping"));
    QVERIFY(!lit("ledAutoRead"));
    IDLE_COMPARE_BUTTONS(QStringLiteral("1345"));

    // Initialising again while sweeping sends the sequence again, mode unchanged.
    QVERIFY(press(InitButton));
    // The records are not cleared in this test, so each expected string is everything sent so far,
    // in order. A byte too many at any step would show in the next comparison.
    QTRY_COMPARE(a.received(), QByteArray("UUUUU>UUUUU"));
    QTRY_COMPARE(b.received(), QByteArray("UUUUU<UUUUU"));
    QCOMPARE(status(), InitSent);
    QVERIFY(form->sweeping());
    QVERIFY(lit("ledSweaping"));

    QVERIFY(press(StopSweepButton));
    QTRY_COMPARE(a.received(), QByteArray("UUUUU>UUUUU!"));
    QTRY_COMPARE(b.received(), QByteArray("UUUUU<UUUUU!"));
    QCOMPARE(status(), SweepingOff);
    QVERIFY(outlinesClear());
    QVERIFY(!lit("ledSweaping"));
    QVERIFY(!form->sweeping());
    IDLE_COMPARE_BUTTONS(QStringLiteral("12"));

    // The complete log of the window: each command writes A's line before B's, and opening the
    // link in init() wrote nothing.
    QCOMPARE(lines(), (QStringList{"[TxA] UUUUU", "[TxB] UUUUU", "[TxA] >", "[TxB] <",
                                   "[TxA] UUUUU", "[TxB] UUUUU", "[TxA] !", "[TxB] !"}));
}

void TestWorkflow::refusedWhenTheRuleFails_data()
{
    // Each row meets a command in a state where its rule says no: too early, already done, or with
    // the link closed. The action is given by object name, as the test triggers it without its
    // button.
    QTest::addColumn<QString>("action");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("linkActive");
    QTest::newRow("initialisation, link closed")
        << "actInitBeacons" << Mode::NotInitialised << false;
    QTest::newRow("sweep start before initialisation")
        << "actStartSweaping" << Mode::NotInitialised << true;
    QTest::newRow("sweep start while sweeping") << "actStartSweaping" << Mode::Sweeping << true;
    QTest::newRow("sweep start, link closed") << "actStartSweaping" << Mode::Initialised << false;
    QTest::newRow("sweep stop while not sweeping")
        << "actStopSweaping" << Mode::Initialised << true;
    QTest::newRow("sweep stop, link closed") << "actStopSweaping" << Mode::Sweeping << false;
    QTest::newRow("single reading while not sweeping")
        << "actReadSingle" << Mode::Initialised << true;
    QTest::newRow("single reading, link closed") << "actReadSingle" << Mode::Sweeping << false;
    QTest::newRow("automatic start while not sweeping")
        << "actReadAutoStart" << Mode::Initialised << true;
    QTest::newRow("automatic start, link closed") << "actReadAutoStart" << Mode::Sweeping << false;
    QTest::newRow("automatic stop while not reading automatically")
        << "actReadAutoStop" << Mode::Sweeping << true;
}

void TestWorkflow::refusedWhenTheRuleFails()
{
    QFETCH(QString, action);
    QFETCH(Mode, mode);
    QFETCH(bool, linkActive);

    QVERIFY(enterMode(mode));
    // The link is closed after the mode has been reached, because enterMode() needs it open to
    // send its bytes.
    if (!linkActive) {
        QVERIFY(clickActives());
        QVERIFY(!form->LinkActive());
    }
    const QStringList linesBefore = lines();
    const QString statusBefore = status();
    const bool initialisedBefore = form->beaconsInitialised();
    const bool sweepingBefore = form->sweeping();

    // Enabled as a button still is from before a change: the rule asked at
    // the moment of the command refuses it.
    auto *act = form->findChild<QAction *>(action);
    QVERIFY(act);
    // QAction::trigger() does nothing on a disabled action. Without this line the test would pass
    // without the command's own check ever being asked.
    act->setEnabled(true);
    act->trigger();

    QCOMPARE(lines(), linesBefore);
    QCOMPARE(status(), statusBefore);
    QCOMPARE(form->beaconsInitialised(), initialisedBefore);
    QCOMPARE(form->sweeping(), sweepingBefore);
    QVERIFY(!form->autoRead());
    QVERIFY(!form->stopRequested());
    QVERIFY(!timerRead()->isActive());
    QVERIFY(boxes->boxes().isEmpty());
    // With the link closed the initialisation button is disabled, so this proof by a following
    // command is possible just for the rows with an open link.
    if (linkActive) {
        // Lines are ordered: the initialisation arriving alone shows nothing came before it.
        QVERIFY(press(InitButton));
        QTRY_COMPARE(m_beacons->a().received(), QByteArray("UUUUU"));
        QTRY_COMPARE(m_beacons->b().received(), QByteArray("UUUUU"));
    }
}

void TestWorkflow::staleButtonsDuringASingleReading()
{
    QVERIFY(enterMode(Mode::Sweeping));
    // With no answer coming, the reading waits until its deadline, which leaves time for the
    // clicks made in the middle of it.
    m_beacons->setFault(Fault::NoAnswer);
    form->setReadingDeadlineMs(ShortDeadlineMs);

    QString enabledDuringReading;
    QString statusAfterRefusals;
    // Starts at the failing value, so the test also fails if the step never ran.
    bool autoReadAfterRefusals = true;
    whileReading([&] {
        QTest::mouseClick(button(StopSweepButton), Qt::LeftButton);
        // No rule pass runs while the reading waits: the buttons keep their states.
        enabledDuringReading = enabledButtons();
        // The buttons still look as they did while sweeping, though sweeping has just been
        // stopped. Both clicks therefore reach their commands, which must refuse: automatic
        // reading needs sweeping, and a second stop would send another "!".
        QTest::mouseClick(button(AutoStartButton), Qt::LeftButton);
        QTest::mouseClick(button(StopSweepButton), Qt::LeftButton);
        statusAfterRefusals = status();
        autoReadAfterRefusals = form->autoRead();
    });
    QVERIFY(press(ReadSingleButton));

    QCOMPARE(enabledDuringReading, QStringLiteral("1345"));
    QCOMPARE(statusAfterRefusals, SweepingOff);
    QVERIFY(!autoReadAfterRefusals);
    QVERIFY(!form->sweeping());
    // The stop went out once and the reading went on to its deadline.
    QCOMPARE(lines(), (QStringList{"[TxA] UUUUU", "[TxB] UUUUU", "[TxA] >", "[TxB] <", RequestA,
                                   RequestB, "[TxA] !", "[TxB] !", TimeoutLine}));
    // The rules get their pass once the reading is over, and the buttons then show the initialised
    // mode. The bytes "?!UUUUU" checked below confirm that one request and one stop were sent to
    // each beacon.
    IDLE_COMPARE_BUTTONS(QStringLiteral("12"));
    QVERIFY(press(InitButton));
    QTRY_COMPARE(m_beacons->a().received(), QByteArray("?!UUUUU"));
    QTRY_COMPARE(m_beacons->b().received(), QByteArray("?!UUUUU"));
}

// ---------------------------------------------------------------- readings

void TestWorkflow::shortcuts_data()
{
    // A row with no bytes and no status expects the key to do nothing. F7 while reading
    // automatically sends no bytes either, but has a status, and that is how the test tells it
    // from a refused key.
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QByteArray>("toA");
    QTest::addColumn<QByteArray>("toB");
    QTest::addColumn<QString>("status"); // empty: left as it was

    // Each key sends what its button sends, wherever the focus is.
    QTest::newRow("F2 initialisation")
        << Mode::NotInitialised << int(Qt::Key_F2) << InitButton << "qvConsole"
        << QByteArray("UUUUU") << QByteArray("UUUUU") << InitSent;
    QTest::newRow("F3 sweeping start")
        << Mode::Initialised << int(Qt::Key_F3) << StartSweepButton << "chkComOpened"
        << QByteArray(">") << QByteArray("<") << SweepingOn;
    QTest::newRow("F4 sweeping stop")
        << Mode::Sweeping << int(Qt::Key_F4) << StopSweepButton << InitButton << QByteArray("!")
        << QByteArray("!") << SweepingOff;
    QTest::newRow("F5 single reading")
        << Mode::Sweeping << int(Qt::Key_F5) << ReadSingleButton << "qvConsole" << QByteArray("?")
        << QByteArray("?") << QString();
    QTest::newRow("F6 automatic start")
        << Mode::Sweeping << int(Qt::Key_F6) << AutoStartButton << InitButton << QByteArray("?")
        << QByteArray("?") << AutoReadOn;
    QTest::newRow("F7 automatic stop")
        << Mode::AutomaticReading << int(Qt::Key_F7) << AutoStopButton << "qvConsole"
        << QByteArray() << QByteArray() << AutoReadOff;

    // And nothing while its button is disabled.
    QTest::newRow("F3 before initialisation")
        << Mode::NotInitialised << int(Qt::Key_F3) << StartSweepButton << "qvConsole"
        << QByteArray() << QByteArray() << QString();
    QTest::newRow("F4 while not sweeping")
        << Mode::Initialised << int(Qt::Key_F4) << StopSweepButton << InitButton << QByteArray()
        << QByteArray() << QString();
    QTest::newRow("F5 while not sweeping")
        << Mode::Initialised << int(Qt::Key_F5) << ReadSingleButton << "chkComOpened"
        << QByteArray() << QByteArray() << QString();
    QTest::newRow("F7 with automatic reading off")
        << Mode::Sweeping << int(Qt::Key_F7) << AutoStopButton << "qvConsole" << QByteArray()
        << QByteArray() << QString();
}

void TestWorkflow::shortcuts()
{
    QFETCH(Mode, mode);
    QFETCH(int, key);
    QFETCH(QString, buttonName);
    QFETCH(QString, focus);
    QFETCH(QByteArray, toA);
    QFETCH(QByteArray, toB);
    QFETCH(QString, status);

    QVERIFY(enterMode(mode));
    // Key shortcuts depend on the active window and the focus, so both are settled and confirmed
    // before the key is sent.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QWidget *focused = child(focus);
    focused->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    // Derived from the row instead of having its own column. F5 while sweeping has "?" and no
    // status, F7 has a status and no bytes: both count as enabled. F3 before initialisation has
    // neither, so its button must be disabled.
    const bool enabled = !toA.isEmpty() || !status.isEmpty();
    // The rules have had their idle pass: the key meets the button's state.
    QVERIFY(idleUntil([&] { return button(buttonName)->isEnabled() == enabled; }));
    const QString statusBefore = this->status();
    const int linesBefore = int(lines().size());

    QTest::keyClick(focused, Qt::Key(key));

    // What is waited for depends on the row: bytes at the beacons, the end of automatic reading
    // for the stop, which sends nothing, or an unchanged console for a refused key.
    if (!toA.isEmpty()) {
        QTRY_COMPARE(m_beacons->a().received(), toA);
        QTRY_COMPARE(m_beacons->b().received(), toB);
    } else if (enabled) {
        QTRY_VERIFY(!form->autoRead());
    } else {
        // A command writes its console line at once; nothing may have run.
        QCOMPARE(int(lines().size()), linesBefore);
    }
    QTRY_VERIFY(!form->reading());
    QCOMPARE(this->status(), status.isEmpty() ? statusBefore : status);
    // Compared once more after any reading has ended, so bytes that arrived after the first match,
    // or for a key that should do nothing, are noticed.
    QCOMPARE(m_beacons->a().received(), toA);
    QCOMPARE(m_beacons->b().received(), toB);
}

void TestWorkflow::shortcutsFromAToolWindow_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");

    QTest::newRow("precision panel") << "actPrecision"
                                     << "PrecisionPanel"
                                     << "edTrueX";
    QTest::newRow("survey") << "actSurvey"
                            << "SurveyPanel"
                            << "spDepth";
}

void TestWorkflow::shortcutsFromAToolWindow()
{
    QFETCH(QString, item);
    QFETCH(QString, window);
    QFETCH(QString, field);

    // Sweeping is the mode in which F5 has an enabled command. The byte sent to each beacon shows
    // that the key works although the focus is in another window of the application.
    QVERIFY(enterMode(Mode::Sweeping));
    form->findChild<QAction *>(item)->trigger();
    auto *tool = form->findChild<QWidget *>(window);
    QVERIFY(tool && tool->isVisible());
    // A click in one of its fields gives the tool window the keyboard.
    QWidget *focused = tool->findChild<QWidget *>(field);
    QTest::mouseClick(focused, Qt::LeftButton);
    tool->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tool));
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    // The change of active window must not leave the command disabled; the key is sent once the
    // button is seen enabled after an idle pass.
    QVERIFY(idleUntil([this] { return button(ReadSingleButton)->isEnabled(); }));

    QTest::keyClick(focused, Qt::Key_F5);
    QTRY_COMPARE(m_beacons->a().received(), QByteArray("?"));
    QTRY_COMPARE(m_beacons->b().received(), QByteArray("?"));
    QTRY_VERIFY(!form->reading());
    tool->close();
}

void TestWorkflow::singleReadingPlacesTheTarget_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("middle of the field") << 0.5 << 0.5;
    QTest::newRow("near beacon A") << 0.2 << 0.3;
    QTest::newRow("far right") << 0.85 << 0.9;
}

void TestWorkflow::singleReadingPlacesTheTarget()
{
    QFETCH(double, x);
    QFETCH(double, y);
    const FieldPoint point{x, y};
    const int angleA = beacons::angleByteFor(Side::A, point);
    const int angleB = beacons::angleByteFor(Side::B, point);

    // The target is set after the mode has been entered, and the mark taken just before the press,
    // so the lines examined belong to this one reading.
    QVERIFY(enterMode(Mode::Sweeping));
    m_beacons->setTarget(point);
    const int mark = int(lines().size());
    QVERIFY(press(ReadSingleButton));

    QVERIFY(!form->reading());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The two requests come first, A before B. The order in which replies from the two lines mix
    // is not fixed, so each beacon's lines are filtered out and compared on their own.
    const QStringList got = linesSince(mark);
    QCOMPARE(got.mid(0, 2), (QStringList{RequestA, RequestB}));
    QCOMPARE(got.filter(QStringLiteral("[RxA]")),
             (QStringList{rxLine(Side::A, angleA), rxLine(Side::A, 0xFF)}));
    QCOMPARE(got.filter(QStringLiteral("[RxB]")),
             (QStringList{rxLine(Side::B, angleB), rxLine(Side::B, 0xFF)}));
    // Two requests and two bytes from each beacon make six lines. The count rules out a timeout
    // line or anything else that the filters would pass over.
    QCOMPARE(got.size(), 6);
    QVERIFY(target()->isVisible());
    QCOMPARE(targetTopLeft(), expectedTopLeft(angleA, angleB));
}

void TestWorkflow::automaticReadingAtOnceThenEveryTick()
{
    // Stops at Sweeping instead of asking for AutomaticReading, so that the effect of the start
    // button itself can be examined below.
    QVERIFY(enterMode(Mode::Sweeping));
    QVERIFY(press(AutoStartButton));

    // The first reading came at once, within the press.
    QCOMPARE(countOf(RequestA), 1);
    QVERIFY(!form->reading());
    QVERIFY(!target()->isHidden());
    QCOMPARE(targetTopLeft(), expectedTopLeft(beacons::angleByteFor(Side::A, FirstTarget),
                                              beacons::angleByteFor(Side::B, FirstTarget)));
    QCOMPARE(status(), AutoReadOn);
    QVERIFY(lit("ledAutoRead"));
    QVERIFY(timerRead()->isActive());
    QCOMPARE(timerRead()->interval(), 2000);
    IDLE_COMPARE_BUTTONS(QStringLiteral("136"));

    // The count covers the whole log: 1 is the reading made by the press, so 2 and 3 are the first
    // two ticks of the timer.
    QTRY_COMPARE_WITH_TIMEOUT(countOf(RequestA), 2, TwoTicksMs);
    QTRY_COMPARE_WITH_TIMEOUT(countOf(RequestA), 3, TwoTicksMs);
    QCOMPARE(countOf(RequestB), 3);
    QVERIFY(!lines().contains(TimeoutLine));
    QCOMPARE(status(), AutoReadOn);
}

// Notes when the timer's own event arrives, before any handler of the tick runs.
class TickClock : public QObject
{
public:
    // Being a child of the timer, the clock is deleted with it if a failed check leaves the test
    // early. It counts from its own construction, so it must be created before automatic reading
    // starts.
    explicit TickClock(QObject *timer) : QObject(timer)
    {
        timer->installEventFilter(this);
        m_clock.start();
    }
    const QList<qint64> &ticksNs() const { return m_ticksNs; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A filter sees the event before the timer does, hence before timeout() is emitted. The
        // time taken by a reading in the handler therefore does not blur the figures.
        if (event->type() == QEvent::Timer)
            m_ticksNs.append(m_clock.nsecsElapsed());
        // Returning false lets the event go on to the timer; returning true would swallow the tick
        // and no reading would follow.
        return false;
    }

private:
    QElapsedTimer m_clock;
    QList<qint64> m_ticksNs;
};

void TestWorkflow::ticksNeverComeEarly()
{
    QVERIFY(enterMode(Mode::Sweeping));
    auto *clock = new TickClock(timerRead());
    QVERIFY(press(AutoStartButton));
    // Three ticks give one interval from the start and two between ticks. The limit of 18 seconds
    // for about 6 seconds of ticking leaves room for a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(clock->ticksNs().size() >= 3, 3 * TwoTicksMs);

    // The period of 2000 ms in nanoseconds, 2000000000. The comparison is made without tolerance:
    // a tick may be late, but not early even by a fraction of a millisecond.
    constexpr qint64 PeriodNs = 2000 * qint64(1000000);
    const QList<qint64> ticks = clock->ticksNs();
    // The clock was running before the press, so this figure includes the time until the timer
    // started and can only be longer than the timer's own first interval.
    QVERIFY2(ticks[0] >= PeriodNs, qPrintable(QString::number(ticks[0] / 1e6)));
    for (int i = 1; i < ticks.size(); ++i)
        QVERIFY2(ticks[i] - ticks[i - 1] >= PeriodNs,
                 qPrintable(QString::number((ticks[i] - ticks[i - 1]) / 1e6)));
    // One request for the reading made by the press and one for each tick: three ticks go with
    // four requests.
    QCOMPARE(countOf(RequestA), ticks.size() + 1);
    delete clock;
}

void TestWorkflow::autoStopEndsTheReading_data()
{
    QTest::addColumn<bool>("startedByTick");
    QTest::newRow("the reading at once") << false;
    QTest::newRow("a reading started by a tick") << true;
}

void TestWorkflow::autoStopEndsTheReading()
{
    QFETCH(bool, startedByTick);
    QVERIFY(enterMode(Mode::Sweeping));
    QVERIFY(placeTarget());
    const QPoint placed = targetTopLeft();
    // Ten seconds, far beyond what the test waits for, so a reading that ends in time was ended by
    // the stop and not by its deadline.
    form->setReadingDeadlineMs(LongDeadlineMs);

    bool stopped = false;
    bool stillReading = true;
    int mark = 0;
    // The mark is taken just before the click and compared later with no new lines: stopping
    // automatic reading sends nothing to the beacons and writes nothing to the console.
    auto stop = [&] {
        mark = int(lines().size());
        QTest::mouseClick(button(AutoStopButton), Qt::LeftButton);
        noteReadingAtNextPass(&stillReading);
        stopped = true;
    };
    // For a tick, the beacons answer the reading made by the press and fall silent afterwards, so
    // the watcher meets the next reading. In the other case they are silent beforehand, and the
    // step runs inside the press, which is why `stopped` is already true when it returns.
    if (startedByTick) {
        QVERIFY(press(AutoStartButton));
        m_beacons->setFault(Fault::NoAnswer);
        whileReading(stop);
        QTRY_VERIFY_WITH_TIMEOUT(stopped, TwoTicksMs);
    } else {
        m_beacons->setFault(Fault::NoAnswer);
        whileReading(stop);
        QVERIFY(press(AutoStartButton));
        QVERIFY(stopped);
    }
    QTRY_VERIFY(!stillReading);

    QVERIFY(linesSince(mark).isEmpty());
    QVERIFY(!lines().contains(TimeoutLine));
    QVERIFY(!form->reading());
    QVERIFY(!form->stopRequested());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(!target()->isHidden());
    // A stopped reading leaves the marker shown where it was, unlike one that runs to its deadline
    // without angles, which hides it.
    QCOMPARE(targetTopLeft(), placed);
    QVERIFY(!form->autoRead());
    QVERIFY(!timerRead()->isActive());
    QVERIFY(!lit("ledAutoRead"));
    QCOMPARE(status(), AutoReadOff);
    IDLE_COMPARE_BUTTONS(QStringLiteral("1345"));
}

void TestWorkflow::sweepStopDuringAutomaticReading()
{
    QVERIFY(enterMode(Mode::Sweeping));
    m_beacons->setFault(Fault::NoAnswer);
    form->setReadingDeadlineMs(LongDeadlineMs);

    // What the window shows at the moment each stop command goes out.
    struct AtStop
    {
        QString status;
        bool autoReadLit;
        bool timerActive;
    };
    // One entry for each command sent by the stop, taken while the send is still going on. Looking
    // after the click would just show the final state.
    QList<AtStop> atStops;
    bool stopping = false;
    // Connected straight to the ports, so the lambda runs inside the send. `stopping` is true
    // around the click alone, which keeps the "?" requests of the reading out of the list.
    for (Side side : {Side::A, Side::B})
        connect(port(side), &TApdComPort::TextSent, scope.get(), [&] {
            if (stopping)
                atStops.append({status(), lit("ledAutoRead"), timerRead()->isActive()});
        });

    bool stillReading = true;
    int mark = 0;
    whileReading([&] {
        mark = int(lines().size());
        stopping = true;
        QTest::mouseClick(button(StopSweepButton), Qt::LeftButton);
        stopping = false;
        noteReadingAtNextPass(&stillReading);
    });
    QVERIFY(press(AutoStartButton));
    QTRY_VERIFY(!stillReading);

    // One entry per beacon. Both must already show automatic reading as ended, in status, light
    // and timer: it is stopped completely before the first "!" goes out, and the status turns to
    // sweeping off after that.
    QCOMPARE(atStops.size(), 2);
    for (const AtStop &at : atStops) {
        QCOMPARE(at.status, AutoReadOff);
        QVERIFY(!at.autoReadLit);
        QVERIFY(!at.timerActive);
    }
    QCOMPARE(linesSince(mark), (QStringList{"[TxA] !", "[TxB] !"}));
    QCOMPARE(status(), SweepingOff);
    QVERIFY(outlinesClear());
    QVERIFY(!lit("ledSweaping"));
    QVERIFY(!form->autoRead());
    QVERIFY(!form->sweeping());
    QVERIFY(!timerRead()->isActive());
    QTRY_COMPARE(m_beacons->a().received(), QByteArray("?!"));
    QTRY_COMPARE(m_beacons->b().received(), QByteArray("?!"));
    IDLE_COMPARE_BUTTONS(QStringLiteral("12"));
}

void TestWorkflow::neitherBeaconAnswers()
{
    // The program's own two seconds.
    QVERIFY(enterMode(Mode::Sweeping));
    // The marker is put on the field first, so that finding it hidden at the end is the work of
    // this reading and not its initial state.
    QVERIFY(placeTarget());
    m_beacons->setFault(Fault::NoAnswer);
    const int mark = int(lines().size());

    QElapsedTimer waited;
    // Started before the press, which returns when the reading is over, so the elapsed time covers
    // the whole wait.
    waited.start();
    QVERIFY(press(ReadSingleButton));
    QVERIFY(waited.elapsed() >= 2000);

    QCOMPARE(linesSince(mark), (QStringList{RequestA, RequestB, TimeoutLine}));
    QVERIFY(!form->reading());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(target()->isHidden());
}

void TestWorkflow::replies_data()
{
    // Bytes each beacon sends in answer: its own reply (with the fault), or
    // the bytes given, written while the reading waits.
    QTest::addColumn<int>("faultB");
    // Empty bytes for A mean that the beacon answers by itself. Otherwise its own answer is
    // switched off and these bytes are sent in its place.
    QTest::addColumn<QByteArray>("fromA");
    QTest::addColumn<QByteArray>("fromB");
    QTest::addColumn<QStringList>("rxA");
    QTest::addColumn<bool>("timeout");
    QTest::addColumn<int>("angleA"); // -1: the marker is hidden

    const int a = beacons::angleByteFor(Side::A, SecondTarget);
    const int b = beacons::angleByteFor(Side::B, SecondTarget);
    // B's regular reply, written by hand in the rows where its own answer is switched off, so that
    // it is sent in the same step as A's bytes.
    const QByteArray replyB = bytes({b, 0xFF});
    QTest::newRow("both angles, no end marker from B")
        << int(Fault::NoEndMarker) << QByteArray() << QByteArray()
        << QStringList{rxLine(Side::A, a), rxLine(Side::A, 0xFF)} << true << a;
    QTest::newRow("angles 10 and 20 from A: the last counts")
        << int(Fault::NoAnswer) << bytes({10, 20, 0xFF}) << replyB
        << QStringList{rxLine(Side::A, 10), rxLine(Side::A, 20), rxLine(Side::A, 0xFF)} << false
        << 20;
    // Both end markers arrive, so the reading finishes without a timeout. A gave no angle,
    // however, and without two angles there is no point to show.
    QTest::newRow("only the end marker from A")
        << int(Fault::NoAnswer) << bytes({0xFF}) << replyB << QStringList{rxLine(Side::A, 0xFF)}
        << false << -1;
    // B never ends its reply, so A's byte after its own end marker is read too.
    QTest::newRow("an angle from A after its end marker")
        << int(Fault::NoEndMarker) << bytes({10, 0xFF, 30}) << QByteArray()
        << QStringList{rxLine(Side::A, 10), rxLine(Side::A, 0xFF), rxLine(Side::A, 30)} << true
        << 30;
}

void TestWorkflow::replies()
{
    QFETCH(int, faultB);
    QFETCH(QByteArray, fromA);
    QFETCH(QByteArray, fromB);
    QFETCH(QStringList, rxA);
    QFETCH(bool, timeout);
    QFETCH(int, angleA);
    const int b = beacons::angleByteFor(Side::B, SecondTarget);

    QVERIFY(enterMode(Mode::Sweeping));
    QVERIFY(placeTarget());
    m_beacons->setTarget(SecondTarget);
    form->setReadingDeadlineMs(ShortDeadlineMs);
    // A is silenced before the request goes out; otherwise its own reply would mix with the bytes
    // sent by hand.
    if (!fromA.isEmpty())
        m_beacons->a().setFault(Fault::NoAnswer);
    m_beacons->b().setFault(Fault(faultB));
    whileReading([&] {
        if (!fromA.isEmpty())
            m_beacons->a().sendRaw(fromA);
        if (!fromB.isEmpty())
            m_beacons->b().sendRaw(fromB);
    });
    const int mark = int(lines().size());
    QVERIFY(press(ReadSingleButton));

    const QStringList got = linesSince(mark);
    QCOMPARE(got.filter(QStringLiteral("[RxA]")), rxA);
    QStringList rxB{rxLine(Side::B, b)};
    // B's reply has its end marker in each row except those with the NoEndMarker fault, whether
    // the beacon sent it or the test did.
    if (Fault(faultB) != Fault::NoEndMarker)
        rxB << rxLine(Side::B, 0xFF);
    QCOMPARE(got.filter(QStringLiteral("[RxB]")), rxB);
    QCOMPARE(got.contains(TimeoutLine), timeout);
    // The timeout line closes the reading: bytes received before the deadline are logged ahead of
    // it.
    if (timeout)
        QCOMPARE(got.last(), TimeoutLine);
    if (angleA < 0) {
        QVERIFY(target()->isHidden());
    } else {
        QVERIFY(!target()->isHidden());
        QCOMPARE(targetTopLeft(), expectedTopLeft(angleA, b));
    }
}

void TestWorkflow::lateReplyNeverShiftsTheReadings()
{
    // The two targets give separate sets of angle bytes, so an old reply used for the new reading
    // would put the marker in another place.
    const int firstA = beacons::angleByteFor(Side::A, FirstTarget);
    const int firstB = beacons::angleByteFor(Side::B, FirstTarget);
    const int a = beacons::angleByteFor(Side::A, SecondTarget);
    const int b = beacons::angleByteFor(Side::B, SecondTarget);
    QVERIFY(enterMode(Mode::Sweeping));
    form->setReadingDeadlineMs(ShortDeadlineMs);

    // Both replies miss the first reading's deadline and wait in the lines.
    m_beacons->setFault(Fault::Late);
    QVERIFY(press(ReadSingleButton));
    QCOMPARE(lines().last(), TimeoutLine);
    QVERIFY(target()->isHidden());
    // Waits until the late bytes have reached the tool's own ports. Starting the next reading
    // earlier could let them arrive after its request, which is a different case.
    QTRY_VERIFY(port(Side::A)->ByteReady());
    QTRY_VERIFY(port(Side::B)->ByteReady());

    // The next reading shows them before its request and places the target
    // from its own replies, which it waits for, with the usual deadline: a
    // busy machine may take a while to answer.
    form->setReadingDeadlineMs(2000);
    m_beacons->setFault(Fault::None);
    m_beacons->setTarget(SecondTarget);
    const int mark = int(lines().size());
    QVERIFY(press(ReadSingleButton));
    const QStringList shown = linesSince(mark);
    // The old bytes are shown by line, A's and then B's, and the requests follow. Each port is
    // emptied before anything is asked, so what comes after the requests can be taken as the
    // answer.
    QCOMPARE(shown.mid(0, 6),
             (QStringList{rxLine(Side::A, firstA), rxLine(Side::A, 0xFF), rxLine(Side::B, firstB),
                          rxLine(Side::B, 0xFF), RequestA, RequestB}));
    // How the two replies interleave depends on when each arrives; each
    // beacon's own bytes keep their order.
    const QStringList replies = shown.mid(6);
    const auto fromBeacon = [&replies](const QString &prefix) {
        QStringList own;
        for (const QString &line : replies)
            if (line.startsWith(prefix))
                own << line;
        return own;
    };
    // Two bytes from each beacon and nothing more, so there is no timeout line and no left-over
    // byte among the replies.
    QCOMPARE(replies.size(), 4);
    QCOMPARE(fromBeacon(QStringLiteral("[RxA]")),
             (QStringList{rxLine(Side::A, a), rxLine(Side::A, 0xFF)}));
    QCOMPARE(fromBeacon(QStringLiteral("[RxB]")),
             (QStringList{rxLine(Side::B, b), rxLine(Side::B, 0xFF)}));
    QVERIFY(!target()->isHidden());
    QCOMPARE(targetTopLeft(), expectedTopLeft(a, b));
}

void TestWorkflow::waitingBytesAreNotCounted_data()
{
    // Bytes on each line before the request, as a noisy or late beacon leaves them.
    QTest::addColumn<QByteArray>("waitingA");
    QTest::addColumn<QByteArray>("waitingB");

    // If this marker were counted, B's reply would seem complete before its angle had arrived.
    QTest::newRow("a stray end marker on B") << QByteArray() << bytes({0xFF});
    QTest::newRow("a stray end marker on both") << bytes({0xFF}) << bytes({0xFF});
    QTest::newRow("the tail of a noisy reply on A") << bytes({3, 0xFF, 7}) << QByteArray();
    QTest::newRow("an angle without its end marker on B") << QByteArray() << bytes({9});
}

void TestWorkflow::waitingBytesAreNotCounted()
{
    QFETCH(QByteArray, waitingA);
    QFETCH(QByteArray, waitingB);
    const int a = beacons::angleByteFor(Side::A, SecondTarget);
    const int b = beacons::angleByteFor(Side::B, SecondTarget);
    QVERIFY(enterMode(Mode::Sweeping));
    m_beacons->setTarget(SecondTarget);
    form->setReadingDeadlineMs(LongDeadlineMs);

    // The lines expected ahead of the requests. The cast to quint8 matters where char is signed:
    // byte 0xFF would otherwise become -1 and not print as "FF".
    QStringList shownFirst;
    for (char byte : std::as_const(waitingA))
        shownFirst << rxLine(Side::A, quint8(byte));
    for (char byte : std::as_const(waitingB))
        shownFirst << rxLine(Side::B, quint8(byte));
    m_beacons->a().sendRaw(waitingA);
    m_beacons->b().sendRaw(waitingB);
    // Each beacon writes its stray bytes at once: they reach the tool together.
    if (!waitingA.isEmpty())
        QTRY_VERIFY(port(Side::A)->ByteReady());
    // Waiting here makes sure that the bytes are at the port before the request, which is the
    // situation under test.
    if (!waitingB.isEmpty())
        QTRY_VERIFY(port(Side::B)->ByteReady());

    const int mark = int(lines().size());
    QVERIFY(press(ReadSingleButton));
    const QStringList got = linesSince(mark);
    QCOMPARE(got.mid(0, shownFirst.size()), shownFirst);
    QCOMPARE(got.mid(shownFirst.size(), 2), (QStringList{RequestA, RequestB}));
    // Skips the stray lines and the two requests. For the row with bytes 3, 0xFF and 7 that is 3 +
    // 2 = 5 lines, and what remains must be the regular replies.
    QCOMPARE(got.mid(shownFirst.size() + 2).filter(QStringLiteral("[RxA]")),
             (QStringList{rxLine(Side::A, a), rxLine(Side::A, 0xFF)}));
    QCOMPARE(got.mid(shownFirst.size() + 2).filter(QStringLiteral("[RxB]")),
             (QStringList{rxLine(Side::B, b), rxLine(Side::B, 0xFF)}));
    QVERIFY(!got.contains(TimeoutLine));
    QVERIFY(!target()->isHidden());
    QCOMPARE(targetTopLeft(), expectedTopLeft(a, b));
}

void TestWorkflow::nestedReadingDoesNothing()
{
    QVERIFY(enterMode(Mode::Sweeping));
    m_beacons->setFault(Fault::NoAnswer);
    form->setReadingDeadlineMs(ShortDeadlineMs);
    const int mark = int(lines().size());

    // Two different values, so the comparison below fails if the step never ran.
    int linesBeforeNested = -1;
    int linesAfterNested = -2;
    whileReading([&] {
        linesBeforeNested = int(lines().size());
        // Called directly, past any button or rule, while a reading waits. It must return at once;
        // were it to wait as well, the lines would differ or the outer reading would be held up.
        form->ReadPosition();
        linesAfterNested = int(lines().size());
    });
    QVERIFY(press(ReadSingleButton));

    QCOMPARE(linesAfterNested, linesBeforeNested);
    QCOMPARE(linesSince(mark), (QStringList{RequestA, RequestB, TimeoutLine}));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(!form->reading());
    // Bytes arrive in order: the initialisation right after the one request
    // shows that no second request went out.
    QVERIFY(press(InitButton));
    QTRY_COMPARE(m_beacons->a().received(), QByteArray("?UUUUU"));
    QTRY_COMPARE(m_beacons->b().received(), QByteArray("?UUUUU"));
}

void TestWorkflow::menuOrDialogDuringAReading_data()
{
    // The text serves as row name and as the key by which the test decides what to open, so the
    // two places must agree.
    QTest::addColumn<QString>("what");
    QTest::newRow("console menu") << QStringLiteral("console menu");
    QTest::newRow("field menu") << QStringLiteral("field menu");
    QTest::newRow("console file dialog") << QStringLiteral("console file dialog");
    QTest::newRow("position log file dialog") << QStringLiteral("position log file dialog");
    QTest::newRow("distance dialog") << QStringLiteral("distance dialog");
}

void TestWorkflow::menuOrDialogDuringAReading()
{
    QFETCH(QString, what);
    const int a = beacons::angleByteFor(Side::A, SecondTarget);
    const int b = beacons::angleByteFor(Side::B, SecondTarget);
    QVERIFY(enterMode(Mode::Sweeping));
    m_beacons->setTarget(SecondTarget);
    // The replies come well after the menu or dialog is up.
    m_beacons->setReplyDelay(300);
    form->setReadingDeadlineMs(LongDeadlineMs);

    // Opens one menu or dialog the way a user would reach it. The context menu events are sent
    // directly, so the menu is up when sendEvent() returns, provided that it does not run a loop
    // of its own.
    const auto openOne = [this](const QString &kind) {
        if (kind == QLatin1String("field menu")) {
            QWidget *field = child(QStringLiteral("pnlTerrain"));
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(200, 300),
                                    field->mapToGlobal(QPoint(200, 300)));
            QApplication::sendEvent(field, &event);
            return;
        }
        if (kind == QLatin1String("position log file dialog")) {
            child<QAction>(QStringLiteral("actPositionLog"))->trigger();
            return;
        }
        if (kind == QLatin1String("distance dialog")) {
            child<QAction>(QStringLiteral("actBaseline"))->trigger();
            return;
        }
        QWidget *view = console()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                view->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(view, &event);
        // The recording action belongs to the console's menu. It is fetched from the open menu,
        // the menu is closed, and the action is triggered, so that the file dialog alone stays
        // open.
        if (kind == QLatin1String("console file dialog")) {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Inside a lambda QVERIFY returns from the lambda only. The failure is recorded, and
            // the reading that called the step goes on to its end.
            QVERIFY(menu);
            auto *record = menu->findChild<QAction *>(QStringLiteral("actConsoleRecord"));
            QVERIFY(record);
            menu->close();
            record->trigger();
        }
    };
    // A popup goes first, then file and input dialogs. Other windows, the main window included,
    // are left alone.
    const auto closeAll = [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows)
            if (auto *dialog = qobject_cast<QDialog *>(window);
                dialog && dialog->isVisible() &&
                (qobject_cast<QFileDialog *>(window) || qobject_cast<QInputDialog *>(window)))
                dialog->reject();
    };
    const auto openNow = [] {
        if (QApplication::activePopupWidget())
            return true;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows)
            if ((qobject_cast<QFileDialog *>(window) || qobject_cast<QInputDialog *>(window)) &&
                window->isVisible())
                return true;
        return false;
    };

    // Were the menu or dialog to run a loop of its own, this closes it, so
    // the test fails (nothing open once the reading is over) instead of hanging.
    QTimer::singleShot(3000, scope.get(), closeAll);
    bool openDuringReading = false;
    whileReading([&] {
        openOne(what);
        openDuringReading = openNow();
    });
    const int mark = int(lines().size());
    QVERIFY(press(ReadSingleButton));
    // Taken as soon as the press returns and before everything is closed. The checks come after
    // closeAll(), so a failing one does not leave a dialog open for the next row.
    const bool stillOpen = openNow();
    closeAll();

    QVERIFY(openDuringReading);
    QVERIFY(stillOpen);
    const QStringList got = linesSince(mark);
    QVERIFY2(!got.contains(TimeoutLine), qPrintable(got.join(QLatin1Char('|'))));
    QVERIFY(!target()->isHidden());
    QCOMPARE(targetTopLeft(), expectedTopLeft(a, b));
}

void TestWorkflow::failingConsoleRecordingLetsCommandsOut()
{
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("console.txt"));
    // The file is named and recording switched on before the disk is made to look full, so the
    // failure is met when the next console lines are written and not when recording starts.
    console()->setRecordToFile(file);
    console()->setRecording(true);
    QVERIFY(fillDiskUnderItsOwner(file));

    QVERIFY(press(InitButton));
    QTRY_COMPARE(m_beacons->a().received(), QByteArray("UUUUU"));
    QTRY_COMPARE(m_beacons->b().received(), QByteArray("UUUUU"));
    // The command writes two console lines, yet one box is expected: the first failure switches
    // recording off, so the line for B no longer tries the file.
    QTRY_COMPARE(boxes->boxes().size(), 1);
    const ModalCatcher::Box box = boxes->boxes().first();
    QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(box.text,
             QStringLiteral("Impossible d'écrire le fichier de la console %1 : Disque plein.")
                 .arg(file));
    QVERIFY(!console()->Recording());
    QCOMPARE(lines().mid(lines().size() - 2),
             (QStringList{QStringLiteral("[TxA] UUUUU"), QStringLiteral("[TxB] UUUUU")}));

    // The next commands go out without another box.
    QVERIFY(press(StartSweepButton));
    // The record of received bytes goes on from the initialisation, and the count of boxes staying
    // at 1 shows that recording was not tried again.
    QTRY_COMPARE(m_beacons->a().received(), QByteArray("UUUUU>"));
    QTRY_COMPARE(m_beacons->b().received(), QByteArray("UUUUU<"));
    QCOMPARE(boxes->boxes().size(), 1);
}

void TestWorkflow::failingConsoleRecordingDuringAReading()
{
    const int a = beacons::angleByteFor(Side::A, SecondTarget);
    const int b = beacons::angleByteFor(Side::B, SecondTarget);
    QVERIFY(enterMode(Mode::Sweeping));
    m_beacons->setTarget(SecondTarget);
    form->setReadingDeadlineMs(LongDeadlineMs);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("console.txt"));
    console()->setRecordToFile(file);
    console()->setRecording(true);
    QVERIFY(fillDiskUnderItsOwner(file));

    // Stays empty until the first box, and later boxes do not overwrite it. The comparison with
    // false below thus fails both for a box during the reading and for none at all.
    std::optional<bool> readingAtBox;
    boxes->setOnNewBox([&] {
        if (!readingAtBox)
            readingAtBox = form->reading();
    });
    const int mark = int(lines().size());
    QVERIFY(press(ReadSingleButton));

    // The reading took its replies in full; the box came once it was over.
    QVERIFY(!linesSince(mark).contains(TimeoutLine));
    QCOMPARE(targetTopLeft(), expectedTopLeft(a, b));
    QTRY_COMPARE(boxes->boxes().size(), 1);
    QCOMPARE(readingAtBox, std::optional<bool>(false));
    QCOMPARE(boxes->boxes().first().text,
             QStringLiteral("Impossible d'écrire le fichier de la console %1 : Disque plein.")
                 .arg(file));
    QVERIFY(!console()->Recording());
}

void TestWorkflow::bothAnglesZero()
{
    QVERIFY(enterMode(Mode::Sweeping));
    QVERIFY(placeTarget());
    const QPoint placed = targetTopLeft();
    m_beacons->setFault(Fault::NoAnswer);
    form->setReadingDeadlineMs(ShortDeadlineMs);

    // The state of the reading when the box comes up.
    bool boxSeen = false;
    bool readingAtBox = true;
    bool cursorAtBox = true;
    // A local timer, so it ends with the test. The box runs its own event loop, where this timer
    // keeps firing, and this allows a look at the window while the box is still open.
    QTimer boxWatch;
    boxWatch.setInterval(1);
    connect(&boxWatch, &QTimer::timeout, this, [&] {
        if (boxSeen || !qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            return;
        boxSeen = true;
        readingAtBox = form->reading();
        cursorAtBox = QApplication::overrideCursor() != nullptr;
    });
    boxWatch.start();
    whileReading([&] {
        // Zero is a real angle, not a missing one: both replies are complete and the calculation
        // is carried out. It divides 0 by 0, and triangulate() reports that as an EFloatError.
        m_beacons->a().sendRaw(bytes({0x00, 0xFF}));
        m_beacons->b().sendRaw(bytes({0x00, 0xFF}));
    });
    const int mark = int(lines().size());
    QVERIFY(press(ReadSingleButton));

    QTRY_COMPARE(boxes->boxes().size(), 1);
    const ModalCatcher::Box box = boxes->boxes().first();
    QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(box.title, QStringLiteral("Démonstration balises laser"));
    // The message of the exception as checked in the triangulation tests, with the full stop that
    // the error box adds.
    QCOMPARE(box.text, QStringLiteral("Opération en virgule flottante incorrecte."));
    QVERIFY(boxSeen);
    QVERIFY(!readingAtBox);
    QVERIFY(!cursorAtBox);
    const QStringList got = linesSince(mark);
    QCOMPARE(got.filter(QStringLiteral("[RxA]")),
             (QStringList{rxLine(Side::A, 0), rxLine(Side::A, 0xFF)}));
    QCOMPARE(got.filter(QStringLiteral("[RxB]")),
             (QStringList{rxLine(Side::B, 0), rxLine(Side::B, 0xFF)}));
    QVERIFY(!got.contains(TimeoutLine));
    // The failed calculation leaves the marker where the earlier reading put it, neither hidden
    // nor moved.
    QVERIFY(!target()->isHidden());
    QCOMPARE(targetTopLeft(), placed);

    // The next reading runs normally.
    m_beacons->setFault(Fault::None);
    m_beacons->setTarget(SecondTarget);
    QVERIFY(press(ReadSingleButton));
    QCOMPARE(targetTopLeft(), expectedTopLeft(beacons::angleByteFor(Side::A, SecondTarget),
                                              beacons::angleByteFor(Side::B, SecondTarget)));
}

void TestWorkflow::linkClosedDuringTheWait()
{
    QVERIFY(enterMode(Mode::Sweeping));
    QVERIFY(placeTarget());
    const QPoint placed = targetTopLeft();
    m_beacons->setFault(Fault::NoAnswer);
    form->setReadingDeadlineMs(LongDeadlineMs);

    // The check box is clicked from inside the reading's wait, so the ports close while the
    // reading still expects bytes from them.
    whileReading([&] { clickActives(); });
    const int mark = int(lines().size());
    QVERIFY(press(ReadSingleButton));

    QVERIFY(!form->LinkActive());
    QTRY_COMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().first().objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(boxes->boxes().first().text, QStringLiteral("ie_NOpen - device not open."));
    // Just the two requests and no timeout line: the reading ends with the port's error, well
    // before its deadline of ten seconds, and the marker keeps its place.
    QCOMPARE(linesSince(mark), (QStringList{RequestA, RequestB}));
    QVERIFY(!form->reading());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(!target()->isHidden());
    QCOMPARE(targetTopLeft(), placed);
}

void TestWorkflow::linkClosedDuringAutomaticReading()
{
    QVERIFY(enterMode(Mode::AutomaticReading));
    // Set before the link is closed, because from then on each tick fails and raises a box. The
    // boxes must stay open until the watcher below has looked at them.
    boxes->setDismiss(false);
    QVERIFY(clickActives());
    IDLE_COMPARE_BUTTONS(QStringLiteral("6"));
    const int requestsBefore = countOf(RequestA);

    // A box runs a loop of its own, so what goes on while one is open is
    // watched from inside that loop, and boxes are dismissed from there too.
    // The timer cannot tick again inside its own handler's box: ticks during
    // it are made by calling the tick handler.
    struct
    {
        // What the watcher saw. The flags and the count after the extra ticks start at values that
        // fail the checks below, except tickFailedWithBoxOpen, which records an error that must
        // not happen.
        int boxesSeen = 0;
        int mostBoxesOpen = 0;
        QList<int> requestsAtBox;
        int requestsAfterTicks = -1;
        bool tickFailedWithBoxOpen = false;
        bool readingWithBox = true;
        bool cursorWithBox = true;
        bool autoStopEnabledWithBox = false;
    } seen;
    QTimer watch;
    watch.setInterval(1);
    connect(&watch, &QTimer::timeout, scope.get(), [&] {
        const int open = boxes->openBoxes();
        seen.mostBoxesOpen = std::max(seen.mostBoxesOpen, open);
        // Nothing to do without an open box, or when the newest box has been dealt with already;
        // the watcher fires every millisecond, so it meets the same box many times.
        if (open == 0 || boxes->boxes().size() == seen.boxesSeen)
            return;
        seen.boxesSeen = int(boxes->boxes().size());
        seen.requestsAtBox << countOf(RequestA);
        if (seen.boxesSeen == 1) {
            seen.readingWithBox = form->reading();
            seen.cursorWithBox = QApplication::overrideCursor() != nullptr;
            seen.autoStopEnabledWithBox = button(AutoStopButton)->isEnabled();
            for (int tick = 0; tick < 2; ++tick) {
                try {
                    // An error thrown here is caught on the spot, because an exception must not
                    // pass through the event loop that is calling this watcher.
                    form->TimerReadTimer();
                } catch (const EAppError &) {
                    seen.tickFailedWithBoxOpen = true;
                }
            }
            seen.requestsAfterTicks = countOf(RequestA);
            seen.mostBoxesOpen = std::max(seen.mostBoxesOpen, boxes->openBoxes());
        } else {
            // The next real tick failed again: enough seen.
            boxes->setDismiss(true);
        }
        // Ends the loop of the open box, so that the tick which raised it can finish and the timer
        // can tick again.
        boxes->dismissAll();
    });
    watch.start();

    QTRY_VERIFY_WITH_TIMEOUT(seen.boxesSeen >= 2, 3 * TwoTicksMs);
    watch.stop();
    QCOMPARE(seen.mostBoxesOpen, 1);
    for (const ModalCatcher::Box &box : boxes->boxes()) {
        QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
        QCOMPARE(box.text, QStringLiteral("ie_NOpen - device not open."));
    }
    // Each failed tick logged its request to A; ticks with a box open tried nothing.
    QCOMPARE(seen.requestsAtBox, (QList<int>{requestsBefore + 1, requestsBefore + 2}));
    // With one request logged before the link was closed, the boxes are met at 2 and 3 requests,
    // and the two extra ticks leave the count at 2.
    QCOMPARE(seen.requestsAfterTicks, requestsBefore + 1);
    QVERIFY(!seen.tickFailedWithBoxOpen);
    QVERIFY(!seen.readingWithBox);
    QVERIFY(!seen.cursorWithBox);
    QVERIFY(seen.autoStopEnabledWithBox);
    QTRY_COMPARE(boxes->openBoxes(), 0);
    IDLE_COMPARE_BUTTONS(QStringLiteral("6"));
    // A later tick may put up a box again before the press; press once none is open.
    QVERIFY(idleUntil([&] {
        // press() does not fit here, as a tick may raise a box between its wait and its click. The
        // state is tested again on each round, and the click is made just while automatic reading
        // is still on.
        if (form->autoRead() && boxes->openBoxes() == 0 && button(AutoStopButton)->isEnabled())
            QTest::mouseClick(button(AutoStopButton), Qt::LeftButton);
        return !form->autoRead();
    }));
    QVERIFY(!timerRead()->isActive());
    QVERIFY(!lit("ledAutoRead"));
    QCOMPARE(status(), AutoReadOff);
    // With automatic reading off and the link still closed no command is left. Sweeping stays on
    // all the same: closing the link does not change the mode.
    IDLE_COMPARE_BUTTONS(QString());
    QVERIFY(form->sweeping());
}

void TestWorkflow::windowClosedDuringAReading()
{
    QVERIFY(enterMode(Mode::Sweeping));
    m_beacons->setTarget(SecondTarget);
    // Both angles come, B's end marker never does: the reading runs to its deadline.
    m_beacons->b().setFault(Fault::NoEndMarker);
    form->setReadingDeadlineMs(ShortDeadlineMs);

    bool closedWhileReading = false;
    whileReading([&] {
        // Closing hides the window but does not destroy it, as the test still owns it. The value
        // taken right after shows that the close neither waited for the reading nor ended it.
        form->close();
        closedWhileReading = form->reading();
    });
    const int mark = int(lines().size());
    QVERIFY(press(ReadSingleButton));
    QTRY_VERIFY(!form->reading());

    QVERIFY(closedWhileReading);
    QVERIFY(!form->isVisible());
    QCOMPARE(linesSince(mark).last(), TimeoutLine);
    // The display step ran after the close.
    QVERIFY(!target()->isHidden());
    // The marker stands at SecondTarget although the window was no longer visible: with both
    // angles in hand, a missing end marker delays the result and does not prevent it.
    QCOMPARE(targetTopLeft(), expectedTopLeft(beacons::angleByteFor(Side::A, SecondTarget),
                                              beacons::angleByteFor(Side::B, SecondTarget)));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Closing sent nothing, stop command included: a byte sent now follows the request.
    port(Side::A)->SendText("U");
    // Bytes arrive in order, so a stop command sent by the close would appear between "?" and "U".
    // The arrival of "U" also shows that the port was still open after the window was closed.
    QTRY_COMPARE(m_beacons->a().received(), QByteArray("?U"));
}

// The widget form of the test main, with a full QApplication, since these tests drive real
// windows. The include below brings in the meta-object code for the Q_OBJECT class defined in this
// source file.
QTEST_MAIN(TestWorkflow)
#include "tst_workflow.moc"
