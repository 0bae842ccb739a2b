// SPDX-License-Identifier: MIT
// The beacon link on the real window: the "actives" box opening and closing
// both lines on real pseudo-terminals, its refusals and messages, commands
// going out, and a device lost under the program.
#include "app/mainform.h"
#include "app/widgets/TApdStatusLight.h"
#include "base/errors.h"
#include "console/qvConsole.h"
#include "link/TApdComPort.h"
#include "support/lineholder.h"
#include "support/modalcatcher.h"
#include "support/refusedwrites.h"
#include "support/testenv.h"
#include "virtualbeacon.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSerialPort>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using beacons::VirtualBeaconPair;

namespace {

// The numbers select the settings ports/COM7 and ports/COM8. The tests that play with other
// entries use COM1 to COM4, so they don't disturb these two.
constexpr int LineA = 7;
constexpr int LineB = 8;

const QString SamePortText =
    QStringLiteral("Les deux balises ne peuvent pas utiliser le même port COM");
const QString NotOpenText = QStringLiteral("ie_NOpen - device not open");

// Names the store the tests share with the window, the file QV/Orvela.conf in the user's
// configuration directory. It must not be called before initTestCase() has moved that directory,
// or it would reach the settings of whoever runs the tests.
QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                     QStringLiteral("Orvela"));
}

// Sets the device behind a COM number: pointLine(7, device) writes ports/COM7. The temporary
// QSettings object writes its change out when it is destroyed at the end of the statement.
void pointLine(int lineNumber, const QString &device)
{
    userSettings().setValue(QStringLiteral("ports/COM%1").arg(lineNumber), device);
}

} // namespace

// Each row gets new beacons and a new window, but the settings file lasts for the whole run.
// init() rewrites only COM7, COM8 and the two beacon numbers, so any other entry a test stores is
// still there for the tests declared after it.
class TestLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void activateAndClose();
    void refusedActivation_data();
    void refusedActivation();
    void currentValueChangesNothing_data();
    void currentValueChangesNothing();
    void commandLightsItsTxLight_data();
    void commandLightsItsTxLight();
    void commandOnClosedLine_data();
    void commandOnClosedLine();
    void lostDevice_data();
    void lostDevice();
    void closingTheWindowClosesTheLinkFirst();
    void spinEditTooltipsShowDevices();
    void handEditedDeviceIsReadAsWritten();

private:
    // A widget that isn't found stops the whole program with its name, since the tests use the
    // result without a null check.
    template <typename T = QWidget>
    T *child(const char *name) const
    {
        T *found = form->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    QSpinBox *edComA() const { return child<QSpinBox>("edComA"); }
    QSpinBox *edComB() const { return child<QSpinBox>("edComB"); }
    QCheckBox *chkComOpened() const { return child<QCheckBox>("chkComOpened"); }
    QLabel *StatusPane() const { return child<QLabel>("StatusPane"); }
    // Any letter other than "A" means B; the same goes for txLight().
    TApdComPort *port(const QString &letter) const
    {
        return child<TApdComPort>(letter == QLatin1String("A") ? "ApdComPortA" : "ApdComPortB");
    }
    TApdStatusLight *txLight(const QString &letter) const
    {
        return child<TApdStatusLight>(letter == QLatin1String("A") ? "ledTxA" : "ledTxB");
    }
    // The QSerialPort is looked up among the port component's children, which lets a test watch or
    // disturb the real device underneath the component.
    QSerialPort *serial(const QString &letter) const
    {
        return port(letter)->findChild<QSerialPort *>();
    }
    // A real mouse click, so the box runs the same handlers as it does for a user. When the
    // activation is refused, the call returns only after the message box has been dismissed.
    void clickActives() const
    {
        QTest::mouseClick(chkComOpened(), Qt::LeftButton, {}, chkComOpened()->rect().center());
    }
    // The check here leaves only this helper: if the link did not open, the test is marked failed
    // but its caller goes on.
    void activate()
    {
        clickActives();
        QVERIFY(form->LinkActive());
    }

    // Declared before the window and therefore destroyed after it, should cleanup() not have
    // released them.
    std::unique_ptr<VirtualBeaconPair> m_beacons;
    std::unique_ptr<TMainForm> form;
    // Made in init() and deleted in cleanup(); this object is only its parent as a fallback.
    ModalCatcher *boxes = nullptr;
    QString m_configHome;
    // Lasts for the whole run, not one row, so a test that makes a link here first removes one
    // left by an earlier run of the same code.
    QTemporaryDir m_files;
};

void TestLink::initTestCase()
{
    // Comes first, because each later use of QSettings depends on where the configuration
    // directory is.
    m_configHome = useTemporaryConfigHome();
    QVERIFY(m_files.isValid());
    TMainForm::initialiseApplication(*qApp);
}

void TestLink::init()
{
    // The order matters: the devices must exist before their paths are stored, and the settings
    // must be stored before the window starts, as it reads its numbers from them. The two
    // comparisons at the end confirm that it did.
    m_beacons = std::make_unique<VirtualBeaconPair>();
    pointLine(LineA, m_beacons->a().devicePath());
    pointLine(LineB, m_beacons->b().devicePath());
    QSettings settings = userSettings();
    settings.setValue(QStringLiteral("parms/BeaconAComPort"), LineA);
    settings.setValue(QStringLiteral("parms/BeaconBComPort"), LineB);
    settings.sync();

    // In place before the window, so that a box raised during start-up is caught too.
    boxes = new ModalCatcher(this);
    form = std::make_unique<TMainForm>();
    form->startUp();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(edComA()->value(), LineA);
    QCOMPARE(edComB()->value(), LineB);
}

// Runs after failed tests as well. The window goes first, while the devices it may still hold open
// exist; the beacons go last. Resetting a window that a test has already destroyed does nothing.
void TestLink::cleanup()
{
    form.reset();
    delete boxes;
    boxes = nullptr;
    m_beacons.reset();
}

void TestLink::activateAndClose()
{
    clickActives();
    QVERIFY(chkComOpened()->isChecked());
    QVERIFY(form->LinkActive());
    QVERIFY(!edComA()->isEnabled());
    QVERIFY(!edComB()->isEnabled());
    QCOMPARE(StatusPane()->text(), QStringLiteral("Communications activées."));
    QVERIFY(boxes->boxes().isEmpty());

    // Lights lit by a command just before: closing darkens them at once.
    form->SendCommand(port("A"), "?");
    form->SendCommand(port("B"), "?");
    // Both lights must be lit at this point, or finding them dark after the click would prove
    // nothing.
    QVERIFY(txLight("A")->Lit() && txLight("B")->Lit());

    clickActives();
    QVERIFY(!chkComOpened()->isChecked());
    QVERIFY(!port("A")->Open());
    QVERIFY(!port("B")->Open());
    QVERIFY(edComA()->isEnabled());
    QVERIFY(edComB()->isEnabled());
    // Checked directly, without waiting. Left alone the lights go out by themselves after a while,
    // and a check that waited could not tell the two apart.
    QVERIFY(!txLight("A")->Lit());
    QVERIFY(!txLight("B")->Lit());
    QCOMPARE(StatusPane()->text(), QStringLiteral("Communications fermées."));
    QVERIFY(boxes->boxes().isEmpty());
}

void TestLink::refusedActivation_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");
    // Whether line A is already open when the message appears. Of these rows only the last one
    // gets that far, since B is opened after A.
    QTest::addColumn<bool>("lineAOpenDuringBox");

    QTest::newRow("same port") << "same port" << SamePortText << false;
    // The numbers 7 and 8 differ but lead to one device, so comparing numbers alone would miss it.
    QTest::newRow("two numbers, one device") << "same device" << SamePortText << false;
    // Here even the stored paths differ; only following the link shows that both are the same
    // device.
    QTest::newRow("two numbers, a device and a link to it")
        << "linked device" << SamePortText << false;
    QTest::newRow("line A missing")
        << "A missing"
        << QStringLiteral("Erreur ouverture port balise A\rCause : ie_BadId - Specified comport "
                          "doesn't exist")
        << false;
    // Raw bytes where a device path belongs: the store cannot read it as text.
    QTest::newRow("line B's device unreadable")
        << "B unreadable"
        << QStringLiteral("Erreur ouverture port balise B\rCause : Echec à l'obtention des "
                          "données pour 'COM%1'")
               .arg(LineB)
        << false;
    QTest::newRow("line B held by another program")
        << "B held"
        << QStringLiteral("Erreur ouverture port balise B\rCause : ie_Open - device already open")
        << true;
}

// Sets up the cause, clicks, looks at the window while the message is showing, then checks that
// everything is back as it was before the click.
void TestLink::refusedActivation()
{
    QFETCH(QString, cause);
    QFETCH(QString, message);
    QFETCH(bool, lineAOpenDuringBox);

    // Declared out here so that the device stays held through the click and until the test ends.
    std::unique_ptr<LineHolder> holder;
    if (cause == QLatin1String("same port")) {
        edComB()->setValue(LineA);
    } else if (cause == QLatin1String("same device")) {
        pointLine(LineB, m_beacons->a().devicePath());
    } else if (cause == QLatin1String("linked device")) {
        const QString link = m_files.filePath(QStringLiteral("beacon-a"));
        QFile::remove(link);
        QVERIFY(QFile::link(m_beacons->a().devicePath(), link));
        pointLine(LineB, link);
    } else if (cause == QLatin1String("A missing")) {
        pointLine(LineA, QDir::temp().filePath(QStringLiteral("orvela-no-such-device")));
    } else if (cause == QLatin1String("B unreadable")) {
        // Stored as a byte array and not as a string, which QSettings writes in a different form.
        // The path itself is right, so only its type can cause the refusal.
        userSettings().setValue(QStringLiteral("ports/COM%1").arg(LineB),
                                QFile::encodeName(m_beacons->b().devicePath()));
    } else {
        holder = std::make_unique<LineHolder>(m_beacons->b().devicePath());
        QVERIFY(holder->holding());
    }
    // A marker text: finding it unchanged at the end shows that a refused activation writes
    // nothing to the status pane.
    StatusPane()->setText(QStringLiteral("before"));
    QSignalSpy openedA(port("A"), &TApdComPort::PortOpen);
    QSignalSpy openedB(port("B"), &TApdComPort::PortOpen);

    // The box is modal: look at the window while it is on screen, then dismiss it.
    struct Seen
    {
        bool lineA = false;
        bool edComAEnabled = true;
        bool lineB = false;
    };
    // Filled once, at the first sight of the box; it stays empty if no box ever opened.
    std::optional<Seen> seen;
    bool dismissed = false;
    // The catcher would otherwise close the box itself, perhaps before the probe has looked at the
    // window.
    boxes->setDismiss(false);
    QTimer probe;
    probe.setInterval(5);
    // Fires from the event loop that the modal box runs inside the click. Two conditions are kept
    // apart: the snapshot needs an open box, while the dismissal waits until the catcher has
    // recorded its text, which may take another 5 ms tick or more.
    connect(&probe, &QTimer::timeout, this, [&] {
        if (!seen && boxes->openBoxes() > 0)
            seen = Seen{port("A")->Open(), edComA()->isEnabled(), port("B")->Open()};
        // Once the catcher has noted what the box says.
        if (seen && !dismissed && !boxes->boxes().isEmpty()) {
            dismissed = true;
            boxes->dismissAll();
        }
    });
    probe.start();
    // Blocks until the probe dismisses the box, so the timer has to be running already.
    clickActives();
    probe.stop();

    QVERIFY(seen);
    QCOMPARE(seen->lineA, lineAOpenDuringBox);
    // The number can be edited exactly when its line is closed, even while the box is up.
    QCOMPARE(seen->edComAEnabled, !lineAOpenDuringBox);
    QVERIFY(!seen->lineB);
    QCOMPARE(boxes->boxes().size(), 1);
    const ModalCatcher::Box box = boxes->boxes().first();
    QCOMPARE(box.objectName, QStringLiteral("ErrorDialog"));
    QCOMPARE(box.title, QStringLiteral("Erreur"));
    QCOMPARE(box.iconKind, int(QMessageBox::Critical));
    QCOMPARE(box.text, message);

    QVERIFY(!chkComOpened()->isChecked());
    QVERIFY(!port("A")->Open());
    QVERIFY(!port("B")->Open());
    QVERIFY(!form->LinkActive());
    QVERIFY(edComA()->isEnabled());
    QVERIFY(edComB()->isEnabled());
    // In the held row line A did open once and was closed again after B failed; the other rows
    // must not touch it at all.
    QCOMPARE(openedA.count(), lineAOpenDuringBox ? 1 : 0);
    QCOMPARE(openedB.count(), 0);
    QCOMPARE(StatusPane()->text(), QStringLiteral("before"));
}

void TestLink::currentValueChangesNothing_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("closed, asked to close") << false;
    QTest::newRow("active, asked to open") << true;
}

// Assigning the state the link already has must do nothing visible: no port signal, no new status
// text, no box.
void TestLink::currentValueChangesNothing()
{
    QFETCH(bool, active);
    if (active)
        activate();
    // Replaces the text that the activation itself has just put there.
    StatusPane()->setText(QStringLiteral("before"));
    // The spies are made after the activation, so its own opening signals are not counted.
    QSignalSpy openedA(port("A"), &TApdComPort::PortOpen);
    QSignalSpy closedA(port("A"), &TApdComPort::PortClose);
    QSignalSpy closedB(port("B"), &TApdComPort::PortClose);

    form->SetLinkActive(active);

    QCOMPARE(form->LinkActive(), active);
    QCOMPARE(chkComOpened()->isChecked(), active);
    QCOMPARE(openedA.count(), 0);
    QCOMPARE(closedA.count(), 0);
    QCOMPARE(closedB.count(), 0);
    QCOMPARE(StatusPane()->text(), QStringLiteral("before"));
    QVERIFY(boxes->boxes().isEmpty());
}

void TestLink::commandLightsItsTxLight_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("A, initialisation") << "A" << QByteArray("UUUUU");
    QTest::newRow("B, start sweeping") << "B" << QByteArray("<");
}

void TestLink::commandLightsItsTxLight()
{
    QFETCH(QString, letter);
    QFETCH(QByteArray, command);
    activate();
    // The light that must stay dark, which would catch a command reported on the wrong beacon.
    const QString other = letter == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");

    form->SendCommand(port(letter), command);
    QVERIFY(txLight(letter)->Lit());
    QVERIFY(!txLight(other)->Lit());
    // The console shows the command with its line's letter, for example "[TxA] UUUUU".
    QCOMPARE(child<TqvConsole>("qvConsole")->lines().last(),
             QStringLiteral("[Tx%1] %2").arg(letter, QString::fromLatin1(command)));
    // The bytes cross a pseudo-terminal and arrive through the event loop, so the test polls for
    // them; the light and the console line above are checked at once.
    QTRY_COMPARE(
        m_beacons->beacon(letter == QLatin1String("A") ? beacons::Side::A : beacons::Side::B)
            .received(),
        command);
    QTRY_VERIFY(!txLight(letter)->Lit());

    // Dark again, the next command lights it again.
    form->SendCommand(port(letter), "?");
    QVERIFY(txLight(letter)->Lit());
    QTRY_VERIFY(!txLight(letter)->Lit());
}

void TestLink::commandOnClosedLine_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("line");
    QTest::newRow("A") << "A" << QByteArray("?") << "[TxA] ?";
    QTest::newRow("B") << "B" << QByteArray("UUUUU") << "[TxB] UUUUU";
}

// The window is used as init() leaves it, with both lines closed. The command must still appear in
// the console before the error is raised.
void TestLink::commandOnClosedLine()
{
    QFETCH(QString, letter);
    QFETCH(QByteArray, command);
    QFETCH(QString, line);
    auto *console = child<TqvConsole>("qvConsole");
    QString raised;
    QStringList linesAtRaise;
    try {
        form->SendCommand(port(letter), command);
    } catch (const ESerialError &e) {
        raised = e.message();
        // Copied inside the handler, so it holds what the console showed when the error arrived.
        // If nothing is raised, both variables stay empty and the comparisons below fail.
        linesAtRaise = console->lines();
    }
    QCOMPARE(raised, NotOpenText);
    QCOMPARE(linesAtRaise, QStringList{line});
    QVERIFY(!txLight(letter)->Lit());
}

void TestLink::lostDevice_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("writesRefused");
    QTest::newRow("A unplugged") << "A" << false;
    QTest::newRow("B unplugged") << "B" << false;
    // The line still reads; only a command finds the device refusing bytes.
    QTest::newRow("A refuses bytes") << "A" << true;
    QTest::newRow("B refuses bytes") << "B" << true;
}

// Losing one device must close both lines. The device is lost in one of two ways: the far end
// closes, or the line still reads but refuses the bytes of a command.
void TestLink::lostDevice()
{
    QFETCH(QString, letter);
    QFETCH(bool, writesRefused);
    activate();
    // Made before the device is lost, so that they also count the error that announces the loss.
    QSignalSpy errorsA(serial("A"), &QSerialPort::errorOccurred);
    QSignalSpy errorsB(serial("B"), &QSerialPort::errorOccurred);

    auto &beacon =
        m_beacons->beacon(letter == QLatin1String("A") ? beacons::Side::A : beacons::Side::B);
    if (writesRefused) {
        QVERIFY(refuseWritesOnPty(*serial(letter), beacon.devicePath()));
        form->SendCommand(port(letter), "?");
        // Sending succeeds at first and lights the lamp; the refusal only shows up later, from the
        // event loop.
        QVERIFY(txLight(letter)->Lit());
    } else {
        beacon.closeLine();
    }

    // The loss is noticed when events are processed, so this polls. Once the text is there, the
    // rest must already be done and is checked directly.
    QTRY_COMPARE(StatusPane()->text(),
                 QStringLiteral("Communications interrompues : balise %1.").arg(letter));
    QVERIFY(!chkComOpened()->isChecked());
    QVERIFY(!port("A")->Open());
    QVERIFY(!port("B")->Open());
    QVERIFY(edComA()->isEnabled());
    QVERIFY(edComB()->isEnabled());
    QVERIFY(!txLight("A")->Lit());
    QVERIFY(!txLight("B")->Lit());

    // A device that is gone raises nothing more once its line is closed.
    const auto errorsAtClose = errorsA.count() + errorsB.count();
    QSignalSpy laterA(serial("A"), &QSerialPort::errorOccurred);
    QSignalSpy laterB(serial("B"), &QSerialPort::errorOccurred);
    // Returns true as soon as an error arrives, so false means 300 ms without one. The event loop
    // served B's port during the same time, which is why its count can be read straight
    // afterwards.
    QVERIFY(!laterA.wait(300));
    QCOMPARE(laterB.count(), 0);
    // At least one error was reported before the lines closed, so the silence afterwards doesn't
    // come from spies that catch nothing.
    QVERIFY(errorsAtClose > 0);
    QVERIFY(boxes->boxes().isEmpty());
    QCOMPARE(StatusPane()->text(),
             QStringLiteral("Communications interrompues : balise %1.").arg(letter));
}

// Checks an order that can't be seen from outside: both lines must close before the window stores
// its COM numbers. Each closing signal reads the settings file's values at that moment.
void TestLink::closingTheWindowClosesTheLinkFirst()
{
    activate();
    // The numbers in the file say otherwise until the window stores its own:
    // what the file holds when a line closes tells whether they were stored yet.
    {
        QSettings settings = userSettings();
        settings.setValue(QStringLiteral("parms/BeaconAComPort"), 3);
        settings.setValue(QStringLiteral("parms/BeaconBComPort"), 4);
    }
    // Opens the settings anew on each call and so gives what is stored now, not what an older
    // object read.
    const auto storedNumbers = [] {
        QSettings settings = userSettings();
        return QStringList{settings.value(QStringLiteral("parms/BeaconAComPort")).toString(),
                           settings.value(QStringLiteral("parms/BeaconBComPort")).toString()};
    };
    QList<QStringList> storedAtClose;
    for (const char *name : {"A", "B"})
        connect(port(QString::fromLatin1(name)), &TApdComPort::PortClose, this,
                [&] { storedAtClose << storedNumbers(); });

    // Closing the window only hides it as far as the link is concerned; the lines close when the
    // window is destroyed just below.
    form->close();
    QVERIFY(form->LinkActive());
    form.reset();

    const QStringList before{QStringLiteral("3"), QStringLiteral("4")};
    // One entry for each line, both still 3 and 4: the window had not yet stored its own 7 and 8
    // when either line closed.
    QCOMPARE(storedAtClose, (QList<QStringList>{before, before}));
    QCOMPARE(storedNumbers(), (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
    QVERIFY(boxes->boxes().isEmpty());

    // Both devices are free again for another program.
    for (const QString &device : {m_beacons->a().devicePath(), m_beacons->b().devicePath()}) {
        // QSerialPort asks for exclusive use of a device, so this open would fail if the window
        // still held it.
        QSerialPort other(device);
        QVERIFY2(other.open(QIODevice::ReadWrite), qPrintable(other.errorString()));
    }
}

void TestLink::spinEditTooltipsShowDevices()
{
    QCOMPARE(edComA()->toolTip(), m_beacons->a().devicePath());
    QCOMPARE(edComB()->toolTip(), m_beacons->b().devicePath());
    // Devices this machine may or may not have: the tooltip says which.
    const auto shown = [](const QString &device) {
        return QFileInfo::exists(device) ? device : device + QStringLiteral(" — absent");
    };
    // Nothing has stored a COM3 entry yet, and the expected device is then /dev/ttyS2, one below
    // the COM number. handEditedDeviceIsReadAsWritten() does store one, so it has to stay declared
    // after this test.
    edComA()->setValue(3);
    QCOMPARE(edComA()->toolTip(), shown(QStringLiteral("/dev/ttyS2")));
    // Stored before the number is changed, because the tooltip is worked out when the value
    // changes.
    pointLine(1, QStringLiteral("/dev/ttyUSB0"));
    edComB()->setValue(1);
    QCOMPARE(edComB()->toolTip(), shown(QStringLiteral("/dev/ttyUSB0")));
    // A value the store cannot read as text names no device: the tooltip says so.
    userSettings().setValue(QStringLiteral("ports/COM2"), QByteArray("/dev/ttyUSB9"));
    edComA()->setValue(2);
    QCOMPARE(edComA()->toolTip(), QStringLiteral("Echec à l'obtention des données pour 'COM2'"));
    QVERIFY(boxes->boxes().isEmpty());
}

// Edits the settings file as a user would, then follows the path all the way from the tooltip to a
// byte arriving at the beacon.
void TestLink::handEditedDeviceIsReadAsWritten()
{
    // Written by hand, unquoted: QSettings reads a text with a comma as a list.
    const QString device = m_files.filePath(QStringLiteral("beacon,a"));
    QFile::remove(device);
    QVERIFY(QFile::link(m_beacons->a().devicePath(), device));
    {
        // Leaves no older COM3 or COM4 that could compete with the lines added by hand. The block
        // ends before the file is read, so the removal has been written out.
        QSettings settings = userSettings();
        settings.remove(QStringLiteral("ports/COM3"));
        settings.remove(QStringLiteral("ports/COM4"));
    }
    QFile file(QDir(m_configHome).filePath(QStringLiteral("QV/Orvela.conf")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // The section exists because init() stored COM7 and COM8 in it. Without it the replacement
    // below would silently change nothing.
    QVERIFY(text.contains("[ports]\n"));
    text.replace("[ports]\n",
                 "[ports]\nCOM3=" + QFile::encodeName(device) + "\nCOM4=/dev/odd,name\n");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
    file.close();

    // The comma must survive in the text; no such device is expected, so the tooltip adds that it
    // is absent.
    edComB()->setValue(4);
    QCOMPARE(edComB()->toolTip(), QStringLiteral("/dev/odd,name — absent"));
    edComA()->setValue(3);
    // Puts line B back on its beacon, since the activation below needs two devices that exist.
    edComB()->setValue(LineB);
    QCOMPARE(edComA()->toolTip(), device);

    activate();
    form->SendCommand(port("A"), "!");
    // Arrival at beacon A proves that the path with the comma was opened, not just displayed.
    QTRY_COMPARE(m_beacons->a().received(), QByteArray("!"));
    QVERIFY(boxes->boxes().isEmpty());
}

// Written out instead of using QtTest's macro because the same program also serves as the other
// process that holds a line.
int main(int argc, char **argv)
{
    // A negative result means an ordinary test run; anything else is the holder's exit code.
    // Asking first keeps the holder from starting a QApplication.
    if (const int held = runLineHolderIfAsked(argc, argv); held >= 0)
        return held;
    QApplication app(argc, argv);
    TestLink test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_link.moc"
