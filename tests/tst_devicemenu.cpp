// SPDX-License-Identifier: MIT
// The serial device menu of the spin edits: the entries it offers, worked out
// without a window, then the real window with virtual beacons on real
// pseudo-terminals and a real settings file, from the right-click to the
// line opened on the chosen device.
#include "app/mainform.h"
#include "app/outsidetext.h"
#include "link/TApdComPort.h"
#include "link/devicemap.h"
#include "link/devicemenu.h"
#include "support/modalcatcher.h"
#include "support/testenv.h"
#include "virtualbeacon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>
#include <memory>

// Runs two test objects one after the other in a single process. The first feeds tables of devices
// and names to the functions that build the menu's texts, entries and tooltips, with no form
// involved. The second starts the real form for each test, raises the menu through rightClick(),
// picks an item with choose() or triggers it directly, then compares the settings file, the
// tooltip and the opened port. init() and cleanup() bracket each of these tests: the settings are
// written before a form exists, and the form goes before the catcher of message boxes. The
// metatypes let device descriptions travel as columns of the test tables.
Q_DECLARE_METATYPE(SerialDeviceDescription)
Q_DECLARE_METATYPE(QList<SerialDeviceDescription>)

namespace {

// Expected text of UsbAdapter, shared by the deviceText and entries tables so that both demand the
// same wording: path, dash, description, then maker and serial number in brackets.
const QString UsbAdapterText = QStringLiteral("/dev/ttyUSB0 — FT232R USB UART (FTDI, A50285BI)");
const SerialDeviceDescription UsbAdapter{QStringLiteral("/dev/ttyUSB0"),
                                         QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                                         QStringLiteral("A50285BI")};

// A device known by its path alone. Its menu text is then just the path, which keeps the expected
// lines in the entries table short.
SerialDeviceDescription plainDevice(const QString &path)
{
    return {path, QString(), QString(), QString()};
}

// An entry as one line: "[x] text = path" for a device, the text alone for a
// line that only informs.
QStringList rendered(const QList<DeviceMenuEntry> &entries)
{
    QStringList lines;
    for (const DeviceMenuEntry &entry : entries) {
        // An empty path is what marks a line that only informs. A tick on such a line is spelled
        // out, so an entry wrongly checked fails the comparison instead of passing unseen. For a
        // device, the text and path are filled in by one two-argument arg() call, so a "%1" inside
        // the text would not be taken for a place to fill.
        if (entry.path.isEmpty())
            lines << entry.text + (entry.checked ? QStringLiteral(" (checked)") : QString());
        else
            lines << QStringLiteral("[%1] %2 = %3")
                         .arg(entry.checked ? QLatin1Char('x') : QLatin1Char(' '))
                         .arg(entry.text, entry.path);
    }
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------

class TestDeviceMenuEntries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deviceText_data();
    void deviceText();
    void entries_data();
    void entries();
    void lineTexts_data();
    void lineTexts();
    void toolTip_data();
    void toolTip();
    void outsideText_data();
    void outsideText();

private:
    // A member rather than a local of toolTip_data(): the table rows carry only paths, and the
    // links behind them must still exist when toolTip() runs for each row.
    QTemporaryDir m_files;
};

void TestDeviceMenuEntries::deviceText_data()
{
    QTest::addColumn<SerialDeviceDescription>("device");
    QTest::addColumn<QString>("text");

    QTest::newRow("all it says") << UsbAdapter << UsbAdapterText;
    QTest::newRow("no serial number")
        << SerialDeviceDescription{"/dev/ttyACM0", "USB Serial", "Arduino", ""}
        << "/dev/ttyACM0 — USB Serial (Arduino)";
    // With one of the two missing, the brackets hold the other alone, without a stray comma.
    QTest::newRow("no maker") << SerialDeviceDescription{"/dev/ttyUSB1", "CP2102", "", "0001"}
                              << "/dev/ttyUSB1 — CP2102 (0001)";
    QTest::newRow("description alone")
        << SerialDeviceDescription{"/dev/ttyS0", "16550A", "", ""} << "/dev/ttyS0 — 16550A";
    // With no description in front of them, maker and serial number follow the dash directly and
    // lose their brackets.
    QTest::newRow("no description")
        << SerialDeviceDescription{"/dev/ttyUSB0", "", "FTDI", "A50285BI"}
        << "/dev/ttyUSB0 — FTDI, A50285BI";
    QTest::newRow("says nothing") << plainDevice("/dev/ttyS0") << "/dev/ttyS0";
    // Fields are trimmed before they are judged empty: the two spaces and the tab vanish, and "
    // FTDI " comes out as "FTDI".
    QTest::newRow("blanks say nothing")
        << SerialDeviceDescription{"/dev/ttyUSB0", "  ", " FTDI ", "\t"} << "/dev/ttyUSB0 — FTDI";
}

void TestDeviceMenuEntries::deviceText()
{
    QFETCH(SerialDeviceDescription, device);
    QFETCH(QString, text);
    // The leading :: is needed: inside this class the plain name means the test slot, which hides
    // the global function under test.
    QCOMPARE(::deviceText(device), text);
}

void TestDeviceMenuEntries::entries_data()
{
    QTest::addColumn<QList<SerialDeviceDescription>>("found");
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("expected");

    // Expected as bare text, since rendered() adds the brackets and the path only to entries that
    // have a path.
    const QString none = QStringLiteral("Aucun port série détecté");

    QTest::newRow("nothing found, nothing named")
        << QList<SerialDeviceDescription>{} << QStringList{} << "/dev/ttyS0" << QStringList{none};
    // An empty name in the settings must be skipped. It offers no device, so the list still counts
    // as empty and gets its informing line.
    QTest::newRow("only an empty name")
        << QList<SerialDeviceDescription>{} << QStringList{""} << "/dev/ttyS2" << QStringList{none};
    QTest::newRow("pseudo-terminals named in the settings")
        << QList<SerialDeviceDescription>{} << QStringList{"/dev/pts/3", "/dev/pts/4"}
        << "/dev/pts/4"
        << QStringList{"[ ] /dev/pts/3 = /dev/pts/3", "[x] /dev/pts/4 = /dev/pts/4"};
    // Numbers inside names are compared as numbers: ttyS2 comes before ttyS10, where a plain
    // string comparison would put ttyS10 first. The input is deliberately out of order, with the
    // USB adapter in the middle.
    QTest::newRow("system devices in counting order")
        << QList<SerialDeviceDescription>{plainDevice("/dev/ttyS10"), UsbAdapter,
                                          plainDevice("/dev/ttyS2")}
        << QStringList{} << "/dev/ttyS10"
        << QStringList{"[ ] /dev/ttyS2 = /dev/ttyS2", "[x] /dev/ttyS10 = /dev/ttyS10",
                       "[ ] " + UsbAdapterText + " = /dev/ttyUSB0"};
    // Names from the settings keep the order they are given in, pts/7 before pts/2. Only the
    // system's devices are sorted.
    QTest::newRow("system's first, then the settings' own")
        << QList<SerialDeviceDescription>{plainDevice("/dev/ttyS0")}
        << QStringList{"/dev/pts/7", "/dev/pts/2"} << "/dev/pts/2"
        << QStringList{"[ ] /dev/ttyS0 = /dev/ttyS0", "[ ] /dev/pts/7 = /dev/pts/7",
                       "[x] /dev/pts/2 = /dev/pts/2"};
    // Of the two sources the system's entry wins, because it carries the description. The name
    // from the settings is dropped as a duplicate, and the check mark goes to the entry that
    // stays.
    QTest::newRow("named device the system lists comes once, described")
        << QList<SerialDeviceDescription>{UsbAdapter} << QStringList{"/dev/ttyUSB0", "/dev/pts/3"}
        << "/dev/ttyUSB0"
        << QStringList{"[x] " + UsbAdapterText + " = /dev/ttyUSB0", "[ ] /dev/pts/3 = /dev/pts/3"};
    QTest::newRow("one device on two lines comes once")
        << QList<SerialDeviceDescription>{} << QStringList{"/dev/pts/3", "/dev/pts/3"}
        << "/dev/pts/3" << QStringList{"[x] /dev/pts/3 = /dev/pts/3"};
    // A current device found in neither source is not added to the list, so no entry is checked.
    QTest::newRow("current device listed nowhere")
        << QList<SerialDeviceDescription>{plainDevice("/dev/ttyS0")} << QStringList{"/dev/pts/3"}
        << "/dev/ttyS2"
        << QStringList{"[ ] /dev/ttyS0 = /dev/ttyS0", "[ ] /dev/pts/3 = /dev/pts/3"};
    // Here the current path is empty, just like the path of the informing line. A bare comparison
    // of the two would tick that line, and rendered() would then show " (checked)".
    QTest::newRow("no device found, current named nowhere")
        << QList<SerialDeviceDescription>{} << QStringList{} << "" << QStringList{none};
}

void TestDeviceMenuEntries::entries()
{
    QFETCH(QList<SerialDeviceDescription>, found);
    QFETCH(QStringList, named);
    QFETCH(QString, current);
    QFETCH(QStringList, expected);
    QCOMPARE(rendered(deviceMenuEntries(found, named, current)), expected);
}

void TestDeviceMenuEntries::lineTexts_data()
{
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("defaultItem");
    QTest::addColumn<QString>("prompt");

    QTest::newRow("first line") << 1 << "Ligne 1"
                                << "Périphérique par défaut (/dev/ttyS0)"
                                << "Périphérique de la ligne 1 :";
    QTest::newRow("line 3") << 3 << "Ligne 3"
                            << "Périphérique par défaut (/dev/ttyS2)"
                            << "Périphérique de la ligne 3 :";
    QTest::newRow("last line") << 8 << "Ligne 8"
                               << "Périphérique par défaut (/dev/ttyS7)"
                               << "Périphérique de la ligne 8 :";
}

void TestDeviceMenuEntries::lineTexts()
{
    QFETCH(int, lineNumber);
    QFETCH(QString, header);
    QFETCH(QString, defaultItem);
    QFETCH(QString, prompt);
    QCOMPARE(deviceMenuHeader(lineNumber), header);
    QCOMPARE(defaultDeviceText(lineNumber), defaultItem);
    QCOMPARE(otherDevicePrompt(lineNumber), prompt);
}

void TestDeviceMenuEntries::toolTip_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("toolTip");

    QVERIFY(m_files.isValid());
    // This file is not created. The first link points to it, which gives a link that is present in
    // its folder but leads nowhere.
    const QString missing = m_files.filePath(QStringLiteral("ttyUSB0"));
    const QString dangling = m_files.filePath(QStringLiteral("unplugged"));
    const QString linked = m_files.filePath(QStringLiteral("by-id"));
    // QFile::link takes the target first and the new link's name second. The target need not exist
    // for a symbolic link to be made.
    QVERIFY(QFile::link(missing, dangling));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), linked));

    QTest::newRow("device present") << "/dev/null"
                                    << "/dev/null";
    QTest::newRow("device missing") << missing << missing + " — absent";
    // Presence is judged by what the link leads to, not by the link itself, as for an adapter's
    // lasting name after the adapter is unplugged.
    QTest::newRow("link to a device gone") << dangling << dangling + " — absent";
    // The tooltip keeps the path as it was given: it shows the link's own name, not the /dev/null
    // behind it.
    QTest::newRow("link to a device present") << linked << linked;
    QTest::newRow("folder missing") << "/dev/no-such-folder/ttyUSB0"
                                    << "/dev/no-such-folder/ttyUSB0 — absent";
}

void TestDeviceMenuEntries::toolTip()
{
    QFETCH(QString, path);
    QFETCH(QString, toolTip);
    QCOMPARE(deviceToolTip(path), toolTip);
}

void TestDeviceMenuEntries::outsideText_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("plain path") << "/dev/ttyUSB0";
    QTest::newRow("ampersand") << "/dev/AT&T";
    // Each "&" has to be doubled on its own. Left as it is, "a&&b" would show as "a&b", and the
    // check that undoes the doubling would find one character missing.
    QTest::newRow("two ampersands") << "/dev/a&&b";
    QTest::newRow("markup") << "<b>x</b>";
    QTest::newRow("markup after a path") << "/dev/ttyUSB0 — <b>FTDI</b> & co";
    // Text that already looks escaped must be shown as those very characters, not turned into
    // "<b>".
    QTest::newRow("entity") << "&lt;b&gt;";
    // Rich text runs several spaces together into one, so escaping the angle brackets alone would
    // lose the second space between a and b.
    QTest::newRow("spaces kept") << "<i>a  b</i>";
}

void TestDeviceMenuEntries::outsideText()
{
    QFETCH(QString, text);

    // A menu shows "&&" as "&" and takes a lone "&" as a shortcut marker.
    const QString item = menuItemText(text);
    // QKeySequence::mnemonic() returns an empty sequence when a text holds no shortcut marker. An
    // unescaped "AT&T" would give Alt+T here.
    QCOMPARE(QKeySequence::mnemonic(item), QKeySequence());
    QCOMPARE(QString(item).replace(QStringLiteral("&&"), QStringLiteral("&")), text);

    // A tooltip is read as rich text exactly when Qt::mightBeRichText says so.
    const QString tip = plainToolTip(text);
    // Plays the part of the tooltip window: the text goes through the same choice between rich and
    // plain, and what is read back is what a user would see.
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText(), text);
    // Text that Qt would show as plain anyway must come through untouched. Escaped without need,
    // "/dev/AT&T" would appear with "&amp;" spelled out.
    if (!Qt::mightBeRichText(text))
        QCOMPARE(tip, text);
}

// ---------------------------------------------------------------------------

namespace {

// How a test picks the device: by clicking its entry in the menu, or through the question that
// takes a typed path.
enum class Way { FromList, Typed };

// Answers the "Autre périphérique…" question as soon as it shows: notes what
// it asked and what it offered, then types `answer` and confirms, or cancels.
class DeviceQuestionAnswerer : public QObject
{
public:
    // Polling begins at construction, so the object is made before the item that raises the
    // question is chosen. It acts only while an event loop runs, which the tests provide by
    // waiting with QTRY_COMPARE on the count of questions. Destroying it stops the timer.
    DeviceQuestionAnswerer(QString answer, bool confirm)
        : m_answer(std::move(answer)), m_confirm(confirm)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    // The number of distinct dialogs answered. The three texts below belong to the latest of them.
    int asked = 0;
    QString title;
    QString prompt;
    QString offered;

private:
    // Searches the top-level windows for the dialog by type and object name, since nobody hands
    // the test a pointer to it. Hidden dialogs and those already answered are passed over.
    void poll()
    {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *w : widgets) {
            auto *dialog = qobject_cast<QInputDialog *>(w);
            if (!dialog || dialog->objectName() != QLatin1String("OtherDeviceDialog") ||
                !dialog->isVisible() || m_answered.contains(dialog))
                continue;
            // Noted before the dialog is closed, because accept() and reject() run the connected
            // handlers at once. Counting and answering happen in the same call, so a test that
            // sees the count at 1 from its own wait knows the answer has been given.
            m_answered << dialog;
            ++asked;
            title = dialog->windowTitle();
            prompt = dialog->labelText();
            // Read before the next line overwrites the field: this is the text the user would have
            // found in it.
            offered = dialog->textValue();
            dialog->setTextValue(m_answer);
            if (m_confirm)
                dialog->accept();
            else
                dialog->reject();
        }
    }

    QString m_answer;
    bool m_confirm;
    QTimer m_timer;
    // Guarded pointers turn null when a dialog is deleted, so a later dialog that happens to get
    // the same address is not mistaken for one already answered.
    QList<QPointer<QInputDialog>> m_answered;
};

// Gives a new object at each call, opened on QV/Orvela.conf under the user's configuration folder.
// A temporary one that sets or removes a value writes it out when it is destroyed, at the end of
// the statement.
QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                     QStringLiteral("Orvela"));
}

// What the settings file holds under ports/COM<n>, read as another program would.
QString storedDevice(int lineNumber)
{
    return userSettings().value(QStringLiteral("ports/COM%1").arg(lineNumber)).toString();
}

// The device the line opens: the stored one, or the line's default.
QString currentDevice(int lineNumber)
{
    return devicePathFor(lineNumber, storedDevice(lineNumber));
}

// Tells a removed entry from an empty one, which storedDevice() cannot do: it returns an empty
// string for both.
bool deviceStored(int lineNumber)
{
    return userSettings().contains(QStringLiteral("ports/COM%1").arg(lineNumber));
}

// Works out the expected tooltip from the machine running the test, because a default such as
// /dev/ttyS2 exists on some and not on others. Meant for paths that need no escaping.
QString shownToolTip(const QString &device)
{
    return QFileInfo::exists(device) ? device : device + QStringLiteral(" — absent");
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestDeviceMenuWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void menuListsDevices_data();
    void menuListsDevices();
    void menuWithNothingNamed();
    void chosenDeviceIsWrittenAndOpened_data();
    void chosenDeviceIsWrittenAndOpened();
    void otherDeviceLeftUnanswered_data();
    void otherDeviceLeftUnanswered();
    void otherDeviceQuestionKeepsTheLoopGoing();
    void outsideTextShowsAsText();
    void defaultItemRemovesTheEntry();
    void missingDeviceInTheTooltip();
    void noMenuWhileTheLinkIsOpen_data();
    void noMenuWhileTheLinkIsOpen();
    void choiceRefusedOnceTheLinkOpened_data();
    void choiceRefusedOnceTheLinkOpened();
    void refusedWriteShowsTheGeneralErrorBox_data();
    void refusedWriteShowsTheGeneralErrorBox();

private:
    // Ends the whole run when the name is wrong, so callers may use the result without checking
    // for null.
    QSpinBox *edit(const QString &name) const
    {
        auto *found = form->findChild<QSpinBox *>(name);
        if (!found)
            qFatal("no spin edit %s", qPrintable(name));
        return found;
    }
    // The device the line's serial port was given: QSerialPort keeps a path
    // under /dev as the part after "/dev/".
    QString openedDevice(const char *portName) const
    {
        // A port that is missing, or has no serial object below it, gives an empty string. The
        // comparison in the test then fails with a readable message instead of a crash.
        auto *port = form->findChild<TApdComPort *>(QString::fromLatin1(portName));
        auto *serial = port ? port->findChild<QSerialPort *>() : nullptr;
        return serial ? QStringLiteral("/dev/") + serial->portName() : QString();
    }
    // The helpers that use QVERIFY return void, as the macro leaves the function with a bare
    // return. A failed check marks the test as failed but leaves only the helper, not the test
    // that called it.
    void startForm();
    // Right-clicks the spin edit; the menu it shows, or null.
    QMenu *rightClick(QSpinBox *spin);
    // Returns null when no item has exactly this text; choose() checks for that.
    QAction *itemOf(QMenu *menu, const QString &text) const;
    // The device items: those between the header and "Autre périphérique…".
    QList<QAction *> deviceItems(QMenu *menu) const;
    // Clicks the item as a user would, after checking that it exists and is enabled.
    void choose(QMenu *menu, QAction *item);
    void openLink();
    // Puts a regular file where the settings folder must be: every write
    // fails with ENOTDIR, even as root.
    void blockSettingsFolder();
    void unblockSettingsFolder();

    QString m_home;
    // The folder that holds the settings file, and the path at which blockSettingsFolder() puts
    // its regular file.
    QString m_folder;
    // Shared by all tests of this object. A test that creates a file here must remove it, since
    // others count on "no-such-device" being missing.
    QTemporaryDir m_scratch;
    // One pair serves every test, so the two device paths stay the same for the whole run.
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    std::unique_ptr<TMainForm> form;
    // Made in init() and deleted in cleanup() after the form, so that a box raised while the form
    // is being destroyed is still caught.
    ModalCatcher *boxes = nullptr;
};

void TestDeviceMenuWindow::initTestCase()
{
    m_home = useTemporaryConfigHome();
    m_folder = QDir(m_home).filePath(QStringLiteral("QV"));
    // Done once, before the first form is built.
    TMainForm::initialiseApplication(*qApp);
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
}

void TestDeviceMenuWindow::init()
{
    QSettings settings = userSettings();
    settings.clear();
    settings.setValue(QStringLiteral("ports/COM7"), m_beacons->a().devicePath());
    settings.setValue(QStringLiteral("ports/COM8"), m_beacons->b().devicePath());
    settings.setValue(QStringLiteral("ports/COM5"),
                      m_scratch.filePath(QStringLiteral("no-such-device")));
    settings.setValue(QStringLiteral("parms/BeaconAComPort"), 7);
    settings.setValue(QStringLiteral("parms/BeaconBComPort"), 8);
    // Forces the file out now, so that a write error shows up here and not as a puzzling failure
    // later in the test.
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
    boxes = new ModalCatcher(this);
}

// Runs after failed tests too, so it takes nothing for granted. An open menu is closed while the
// form still exists, and the settings folder is put back in case a test stopped between blocking
// and unblocking it.
void TestDeviceMenuWindow::cleanup()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    unblockSettingsFolder();
    form.reset();
    delete boxes;
    boxes = nullptr;
}

void TestDeviceMenuWindow::startForm()
{
    // Built only after the test has finished with the settings it wants the form to start from.
    form = std::make_unique<TMainForm>();
    form->startUp();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

QMenu *TestDeviceMenuWindow::rightClick(QSpinBox *spin)
{
    // QTest hands mouse events straight to a widget, and the context menu
    // event is the window's doing: sent here as the window sends it, to the
    // innermost widget under the mouse.
    const QPoint at = spin->rect().center();
    QTest::mouseClick(spin, Qt::RightButton, {}, at);
    // childAt() returns null where no child covers the point; the spin edit then receives the
    // event itself.
    QWidget *under = spin->childAt(at) ? spin->childAt(at) : spin;
    // The event carries the point twice: in the coordinates of the widget that receives it, and on
    // the screen, where a menu is normally placed.
    QContextMenuEvent event(QContextMenuEvent::Mouse, under->mapFrom(spin, at),
                            spin->mapToGlobal(at));
    // Marks the event as coming from the window system, as a real right-click would. QTest's own
    // helper class is used because ordinary code has no access to that flag.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(under, &event);
    // sendEvent() returns with the menu still open, which relies on the form showing it without a
    // loop of its own. The result is null when no popup is up, and the tests for the open link
    // depend on that.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QAction *TestDeviceMenuWindow::itemOf(QMenu *menu, const QString &text) const
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions)
        if (action->text() == text)
            return action;
    return nullptr;
}

QList<QAction *> TestDeviceMenuWindow::deviceItems(QMenu *menu) const
{
    const QList<QAction *> actions = menu->actions();
    // The header sits at 0, so with the "other device" item at 4 the entries 1 to 3 are returned.
    // When that item is absent the index is -1 and the list is empty. The line saying that no port
    // was found lies in the same range and counts as an item here.
    const qsizetype other = actions.indexOf(itemOf(menu, OtherDeviceText));
    return other > 0 ? actions.mid(1, other - 1) : QList<QAction *>{};
}

void TestDeviceMenuWindow::choose(QMenu *menu, QAction *item)
{
    QVERIFY(item);
    // A click on a disabled item would do nothing, and the test would fail later for a reason hard
    // to trace.
    QVERIFY(item->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

void TestDeviceMenuWindow::openLink()
{
    auto *actives = form->findChild<QCheckBox *>(QStringLiteral("chkComOpened"));
    QVERIFY(actives);
    // Aimed near the left edge, where the box is drawn: the widget can be wider than its label,
    // and a click in the empty part to the right would not toggle it.
    QTest::mouseClick(actives, Qt::LeftButton, {}, QPoint(8, actives->height() / 2));
    QVERIFY(form->LinkActive());
}

void TestDeviceMenuWindow::blockSettingsFolder()
{
    // The real folder is moved aside, not deleted, so its contents can be put back unchanged. Its
    // old name is then free for the file created below.
    QVERIFY(QDir(m_home).rename(QStringLiteral("QV"), QStringLiteral("QV.kept")));
    QFile blocker(m_folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
}

void TestDeviceMenuWindow::unblockSettingsFolder()
{
    const QString kept = QDir(m_home).filePath(QStringLiteral("QV.kept"));
    // Without a folder set aside there is nothing to undo. This lets cleanup() call the function
    // after every test, also when the test has already unblocked the folder itself.
    if (!QFileInfo(kept).isDir())
        return;
    // The file must go first, because the folder cannot take its name back while the file holds
    // it.
    QFile::remove(m_folder);
    QDir(m_home).rename(QStringLiteral("QV.kept"), QStringLiteral("QV"));
}

void TestDeviceMenuWindow::menuListsDevices_data()
{
    QTest::addColumn<QString>("spin");
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<int>("checkedBeacon"); // 0 (A), 1 (B), -1 none of the beacons'

    QTest::newRow("beacon A's line") << "edComA" << 7 << 0;
    QTest::newRow("beacon B's line") << "edComB" << 8 << 1;
    QTest::newRow("line on its default device") << "edComA" << 3 << -1;
    QTest::newRow("line on a missing device") << "edComB" << 5 << -1;
}

void TestDeviceMenuWindow::menuListsDevices()
{
    QFETCH(QString, spin);
    QFETCH(int, lineNumber);
    QFETCH(int, checkedBeacon);

    startForm();
    edit(spin)->setValue(lineNumber);
    QMenu *menu = rightClick(edit(spin));
    QVERIFY(menu);

    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.first()->text(), QStringLiteral("Ligne %1").arg(lineNumber));
    QVERIFY(!actions.first()->isEnabled());

    // Qt's own devices first, then the ones only the settings name, in line order.
    QStringList systemPaths;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        systemPaths << port.systemLocation();
    const QString missing = m_scratch.filePath(QStringLiteral("no-such-device"));
    // In line order 5, 7, 8, not in the order init() wrote them.
    const QStringList namedOnly{missing, m_beacons->a().devicePath(), m_beacons->b().devicePath()};

    const QString current = currentDevice(lineNumber);
    QStringList paths;
    QStringList checked;
    for (QAction *item : deviceItems(menu)) {
        QVERIFY2(item->isCheckable(), qPrintable(item->text()));
        paths << item->data().toString();
        if (item->isChecked())
            checked << item->data().toString();
    }
    // The total also rules out duplicates and extra entries. The system's part must come first,
    // which the two slices below depend on.
    QCOMPARE(paths.size(), systemPaths.size() + namedOnly.size());
    QStringList listedBySystem = paths.mid(0, systemPaths.size());
    // Both lists are sorted because Qt's order need not be the menu's. Only the membership is
    // checked here; the counting order is covered by the entries table.
    std::sort(listedBySystem.begin(), listedBySystem.end());
    std::sort(systemPaths.begin(), systemPaths.end());
    QCOMPARE(listedBySystem, systemPaths);
    QCOMPARE(paths.mid(systemPaths.size()), namedOnly);
    for (QAction *item : deviceItems(menu))
        if (namedOnly.contains(item->data().toString()))
            QCOMPARE(item->text(), item->data().toString());

    if (checkedBeacon >= 0)
        QCOMPARE(checked, QStringList{checkedBeacon == 0 ? m_beacons->a().devicePath()
                                                         : m_beacons->b().devicePath()});
    else if (paths.contains(current))
        QCOMPARE(checked, QStringList{current});
    else
        QCOMPARE(checked, QStringList{});

    // Then the two ways to any device, and the spin edit's usual items.
    const qsizetype other = actions.indexOf(itemOf(menu, OtherDeviceText));
    QCOMPARE(actions.at(other + 1)->text(),
             QStringLiteral("Périphérique par défaut (/dev/ttyS%1)").arg(lineNumber - 1));
    QVERIFY(actions.at(other + 2)->isSeparator());
    QStringList usual;
    {
        // A fresh standard menu of the same line edit serves as the model, so the expected texts
        // follow Qt's version and language. The caller owns this menu, hence the smart pointer.
        std::unique_ptr<QMenu> standard(
            edit(spin)->findChild<QLineEdit *>()->createStandardContextMenu());
        for (QAction *action : standard->actions())
            usual << action->text();
    }
    QStringList after;
    // The items after "other device" are the default device at +1, a separator at +2, and the
    // usual ones from +3 on.
    for (QAction *action : actions.mid(other + 3))
        after << action->text();
    QVERIFY(!usual.isEmpty());
    QCOMPARE(after, usual);
    QVERIFY(boxes->boxes().isEmpty());
}

void TestDeviceMenuWindow::menuWithNothingNamed()
{
    userSettings().remove(QStringLiteral("ports"));
    startForm();
    edit(QStringLiteral("edComA"))->setValue(1);
    QMenu *menu = rightClick(edit(QStringLiteral("edComA")));
    QVERIFY(menu);
    const QList<QAction *> items = deviceItems(menu);
    // Whatever this machine has: its devices, or the line saying there are none.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    if (ports.isEmpty()) {
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first()->text(), QStringLiteral("Aucun port série détecté"));
        QVERIFY(!items.first()->isEnabled());
        QVERIFY(!items.first()->isCheckable());
    } else {
        QCOMPARE(items.size(), ports.size());
        for (QAction *item : items)
            QVERIFY(item->text() != QStringLiteral("Aucun port série détecté"));
    }
}

void TestDeviceMenuWindow::chosenDeviceIsWrittenAndOpened_data()
{
    QTest::addColumn<QString>("spin");
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<Way>("way");

    QTest::newRow("A from the list") << "edComA" << 3 << Way::FromList;
    QTest::newRow("B from the list") << "edComB" << 6 << Way::FromList;
    QTest::newRow("A typed in") << "edComA" << 4 << Way::Typed;
    QTest::newRow("B typed in over a missing device") << "edComB" << 5 << Way::Typed;
}

void TestDeviceMenuWindow::chosenDeviceIsWrittenAndOpened()
{
    QFETCH(QString, spin);
    QFETCH(int, lineNumber);
    QFETCH(Way, way);

    const bool isA = spin == QLatin1String("edComA");
    const QString device = isA ? m_beacons->a().devicePath() : m_beacons->b().devicePath();
    const QString previous = currentDevice(lineNumber);
    startForm();
    edit(spin)->setValue(lineNumber);
    QCOMPARE(edit(spin)->toolTip(), shownToolTip(previous));

    QMenu *menu = rightClick(edit(spin));
    QVERIFY(menu);
    if (way == Way::FromList) {
        QAction *item = nullptr;
        for (QAction *candidate : deviceItems(menu))
            if (candidate->data().toString() == device)
                item = candidate;
        QVERIFY(item);
        QVERIFY(!item->isChecked());
        choose(menu, item);
    } else {
        // Blanks around a typed path are no part of it.
        DeviceQuestionAnswerer answerer(QStringLiteral("  ") + device + QStringLiteral(" "), true);
        choose(menu, itemOf(menu, OtherDeviceText));
        // Waiting runs the event loop, without which the answerer's timer could not fire. The
        // answerer has to stay in scope until then.
        QTRY_COMPARE(answerer.asked, 1);
        QCOMPARE(answerer.title, QStringLiteral("Démonstration balises laser"));
        QCOMPARE(answerer.prompt, QStringLiteral("Périphérique de la ligne %1 :").arg(lineNumber));
        // The question starts from the device the line opens now, also when that is only the
        // default and nothing is stored.
        QCOMPARE(answerer.offered, previous);
    }
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // Written for that line number at once, and shown.
    QCOMPARE(storedDevice(lineNumber), device);
    QCOMPARE(storedDevice(isA ? 8 : 7),
             isA ? m_beacons->b().devicePath() : m_beacons->a().devicePath());
    QCOMPARE(edit(spin)->toolTip(), device);
    QVERIFY(boxes->boxes().isEmpty());

    // "actives" opens that line on the chosen pseudo-terminal.
    openLink();
    QCOMPARE(openedDevice(isA ? "ApdComPortA" : "ApdComPortB"), device);
    // Seen from the far end of the pseudo-terminal, which needs some turns of the event loop to
    // notice the opening.
    QTRY_VERIFY((isA ? m_beacons->a() : m_beacons->b()).lineOpen());
    QVERIFY(boxes->boxes().isEmpty());
}

void TestDeviceMenuWindow::otherDeviceLeftUnanswered_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("confirm");

    // The answer is typed in before the dialog is cancelled, so the row proves that a typed text
    // is dropped, not merely that an empty one is.
    QTest::newRow("cancelled") << "/dev/ttyUSB0" << false;
    // Once the blanks are trimmed no path is left. Confirming that must keep the stored device,
    // not store an empty one or fall back on the default.
    QTest::newRow("confirmed blank") << "   " << true;
}

void TestDeviceMenuWindow::otherDeviceLeftUnanswered()
{
    QFETCH(QString, answer);
    QFETCH(bool, confirm);

    startForm();
    QSpinBox *spin = edit(QStringLiteral("edComA"));
    QMenu *menu = rightClick(spin);
    QVERIFY(menu);
    DeviceQuestionAnswerer answerer(answer, confirm);
    choose(menu, itemOf(menu, OtherDeviceText));
    QTRY_COMPARE(answerer.asked, 1);
    QCOMPARE(answerer.offered, m_beacons->a().devicePath());
    QCOMPARE(storedDevice(7), m_beacons->a().devicePath());
    QCOMPARE(spin->toolTip(), m_beacons->a().devicePath());
    QVERIFY(boxes->boxes().isEmpty());
}

void TestDeviceMenuWindow::otherDeviceQuestionKeepsTheLoopGoing()
{
    startForm();
    QSpinBox *spin = edit(QStringLiteral("edComA"));
    QMenu *menu = rightClick(spin);
    QVERIFY(menu);
    QAction *other = itemOf(menu, OtherDeviceText);
    QVERIFY(other);

    // A timer that fires while the item's handler still runs means a loop of
    // its own; it ends that loop so that the test goes on to fail.
    bool handlerRunning = false;
    bool firedInside = false;
    bool fired = false;
    // A timer of zero fires only when an event loop runs. Between here and the end of trigger()
    // the test runs none, so firing while the flag is set can only come from a loop inside the
    // handler.
    QTimer::singleShot(0, this, [&] {
        fired = true;
        firedInside = handlerRunning;
        if (!handlerRunning)
            return;
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *w : widgets)
            if (auto *dialog = qobject_cast<QInputDialog *>(w))
                dialog->reject();
    });
    handlerRunning = true;
    // Triggered directly and not clicked, so that the flag brackets the handler and nothing else.
    // The menu does not close by itself this way, hence the close() below.
    other->trigger();
    handlerRunning = false;
    menu->close();

    auto *dialog = form->findChild<QInputDialog *>(QStringLiteral("OtherDeviceDialog"));
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QTRY_VERIFY(fired);
    QVERIFY(!firedInside);
    QVERIFY(dialog->isVisible());

    // Answered later, from the event loop.
    dialog->setTextValue(m_beacons->b().devicePath());
    dialog->accept();
    // Compared without waiting: accept() runs the handler that writes the device before it
    // returns.
    QCOMPARE(storedDevice(7), m_beacons->b().devicePath());
    QCOMPARE(spin->toolTip(), m_beacons->b().devicePath());
    // The dialog must also be gone, not just hidden, but its deletion may wait for the event loop.
    QTRY_COMPARE(form->findChild<QInputDialog *>(QStringLiteral("OtherDeviceDialog")), nullptr);
    QVERIFY(boxes->boxes().isEmpty());
}

void TestDeviceMenuWindow::outsideTextShowsAsText()
{
    // An ampersand and markup in one path. No file is made there, so the tooltip has to add the
    // word "absent" to the escaped text.
    const QString odd = m_scratch.filePath(QStringLiteral("AT&T <b>x</b>"));
    userSettings().setValue(QStringLiteral("ports/COM4"), odd);
    startForm();
    QSpinBox *spin = edit(QStringLiteral("edComA"));
    spin->setValue(4);

    // Shown as Qt shows a tooltip: rich text when it might be.
    const QString tip = spin->toolTip();
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText(), odd + QStringLiteral(" — absent"));

    QMenu *menu = rightClick(spin);
    QVERIFY(menu);
    QAction *item = nullptr;
    for (QAction *candidate : deviceItems(menu))
        if (candidate->data().toString() == odd)
            item = candidate;
    QVERIFY(item);
    QVERIFY(item->isChecked());
    // A menu shows "&&" as "&"; a lone "&" would mark a shortcut and vanish.
    QCOMPARE(QKeySequence::mnemonic(item->text()), QKeySequence());
    // Undoing the doubled ampersands must give back the exact path. The markup needs no treatment
    // in the item's text, only in the tooltip.
    QCOMPARE(QString(item->text()).replace(QStringLiteral("&&"), QStringLiteral("&")), odd);

    menu->close();

    // Chosen for another line, the path is written as it is.
    QSpinBox *other = edit(QStringLiteral("edComB"));
    other->setValue(6);
    menu = rightClick(other);
    QVERIFY(menu);
    item = nullptr;
    for (QAction *candidate : deviceItems(menu))
        if (candidate->data().toString() == odd)
            item = candidate;
    QVERIFY(item);
    choose(menu, item);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // The item's text is escaped for display while its data holds the raw path. Storing the text
    // by mistake would write "AT&&T".
    QCOMPARE(storedDevice(6), odd);
    QVERIFY(boxes->boxes().isEmpty());
}

void TestDeviceMenuWindow::defaultItemRemovesTheEntry()
{
    startForm();
    QSpinBox *spin = edit(QStringLiteral("edComA"));
    QMenu *menu = rightClick(spin);
    QVERIFY(menu);
    choose(menu, itemOf(menu, QStringLiteral("Périphérique par défaut (/dev/ttyS6)")));
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // The entry itself must be gone: storing /dev/ttyS6 would open the same device but still leave
    // a line in the settings.
    QVERIFY(!deviceStored(7));
    QCOMPARE(storedDevice(8), m_beacons->b().devicePath());
    QCOMPARE(spin->toolTip(), shownToolTip(QStringLiteral("/dev/ttyS6")));
    QVERIFY(boxes->boxes().isEmpty());

    // Named by no line any more, beacon A's pseudo-terminal leaves the list.
    menu = rightClick(spin);
    QVERIFY(menu);
    for (QAction *item : deviceItems(menu))
        QVERIFY(item->data().toString() != m_beacons->a().devicePath());
}

void TestDeviceMenuWindow::missingDeviceInTheTooltip()
{
    const QString missing = m_scratch.filePath(QStringLiteral("no-such-device"));
    startForm();
    QSpinBox *spin = edit(QStringLiteral("edComB"));
    spin->setValue(5);
    QCOMPARE(spin->toolTip(), missing + QStringLiteral(" — absent"));

    // A device that appears later is no longer "absent" once the line is shown again.
    QFile appeared(missing);
    // An ordinary file is enough here, as the tooltip looks only at whether the path exists.
    QVERIFY(appeared.open(QIODevice::WriteOnly));
    appeared.close();
    spin->setValue(6);
    spin->setValue(5);
    QCOMPARE(spin->toolTip(), missing);
    QVERIFY(QFile::remove(missing));

    // Typed in, a missing device is written all the same and shown as absent.
    const QString typed = m_scratch.filePath(QStringLiteral("ttyUSB9"));
    QMenu *menu = rightClick(spin);
    QVERIFY(menu);
    DeviceQuestionAnswerer answerer(typed, true);
    choose(menu, itemOf(menu, OtherDeviceText));
    QTRY_COMPARE(answerer.asked, 1);
    QCOMPARE(storedDevice(5), typed);
    QCOMPARE(spin->toolTip(), typed + QStringLiteral(" — absent"));
}

void TestDeviceMenuWindow::noMenuWhileTheLinkIsOpen_data()
{
    QTest::addColumn<QString>("spin");
    QTest::newRow("A") << "edComA";
    QTest::newRow("B") << "edComB";
}

void TestDeviceMenuWindow::noMenuWhileTheLinkIsOpen()
{
    QFETCH(QString, spin);
    startForm();
    openLink();
    QSpinBox *target = edit(spin);
    // Opening the link disables both spin edits, whichever of them the row is about.
    QVERIFY(!target->isEnabled());

    QCOMPARE(rightClick(target), nullptr);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    // Even asked for directly, the menu stays shut while the link is open.
    emit target->customContextMenuRequested(target->rect().center());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);

    // Closed again, the spin edit offers it again.
    QTest::mouseClick(form->findChild<QCheckBox *>(QStringLiteral("chkComOpened")), Qt::LeftButton,
                      {}, QPoint(8, 5));
    QVERIFY(!form->LinkActive());
    QVERIFY(target->isEnabled());
    QVERIFY(rightClick(target));
}

void TestDeviceMenuWindow::choiceRefusedOnceTheLinkOpened_data()
{
    QTest::addColumn<QString>("item"); // "" for beacon B's device

    QTest::newRow("a device") << "";
    QTest::newRow("another device") << "Autre périphérique…";
    QTest::newRow("the default device") << "Périphérique par défaut (/dev/ttyS6)";
}

void TestDeviceMenuWindow::choiceRefusedOnceTheLinkOpened()
{
    QFETCH(QString, item);
    startForm();
    QSpinBox *spin = edit(QStringLiteral("edComA"));
    QMenu *menu = rightClick(spin);
    QVERIFY(menu);
    QAction *chosen = nullptr;
    if (item.isEmpty()) {
        for (QAction *candidate : deviceItems(menu))
            if (candidate->data().toString() == m_beacons->b().devicePath())
                chosen = candidate;
    } else {
        chosen = itemOf(menu, item);
    }
    QVERIFY(chosen);

    // The link opens while the menu is up. The menu keeps the mouse, so not by
    // a click; and the disabled spin edit disables its menu, so the item is
    // triggered directly: the choice itself must refuse.
    form->findChild<QCheckBox *>(QStringLiteral("chkComOpened"))->setChecked(true);
    QVERIFY(form->LinkActive());
    DeviceQuestionAnswerer answerer(m_beacons->b().devicePath(), true);
    chosen->trigger();
    menu->close();

    QCOMPARE(answerer.asked, 0);
    // Looks for the dialog directly, because the answerer counts nothing until an event loop gives
    // its timer a turn.
    QCOMPARE(form->findChild<QInputDialog *>(QStringLiteral("OtherDeviceDialog")), nullptr);
    QCOMPARE(storedDevice(7), m_beacons->a().devicePath());
    QCOMPARE(spin->toolTip(), m_beacons->a().devicePath());
    // The line that was already open stays on the device it was opened with.
    QCOMPARE(openedDevice("ApdComPortA"), m_beacons->a().devicePath());
    QVERIFY(boxes->boxes().isEmpty());
}

void TestDeviceMenuWindow::refusedWriteShowsTheGeneralErrorBox_data()
{
    QTest::addColumn<bool>("defaultItem");
    QTest::addColumn<QString>("message");

    // Writing and removing fail with different messages, and both name the entry concerned, COM7.
    QTest::newRow("device written")
        << false << QStringLiteral("Echec à la définition des données pour 'COM7'");
    QTest::newRow("entry removed")
        << true << QStringLiteral("Echec à la suppression des données pour 'COM7'");
}

void TestDeviceMenuWindow::refusedWriteShowsTheGeneralErrorBox()
{
    QFETCH(bool, defaultItem);
    QFETCH(QString, message);

    startForm();
    // Kept byte for byte before the refused write, for comparison at the end. A file that cannot
    // be opened gives an empty array.
    const QByteArray fileBefore = [this] {
        QFile file(QDir(m_folder).filePath(QStringLiteral("Orvela.conf")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QSpinBox *spin = edit(QStringLiteral("edComA"));
    QMenu *menu = rightClick(spin);
    QVERIFY(menu);
    // Starts out as the default item and is replaced by beacon B's device in the row that writes
    // one.
    QAction *chosen = itemOf(menu, QStringLiteral("Périphérique par défaut (/dev/ttyS6)"));
    if (!defaultItem)
        for (QAction *candidate : deviceItems(menu))
            if (candidate->data().toString() == m_beacons->b().devicePath())
                chosen = candidate;

    // Blocked only now, with the form started and the menu already built, so that the refused
    // write is the single thing that fails.
    blockSettingsFolder();
    choose(menu, chosen);
    QTRY_COMPARE(boxes->boxes().size(), 1);
    const ModalCatcher::Box box = boxes->boxes().first();
    QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(box.title, QStringLiteral("Démonstration balises laser"));
    QCOMPARE(box.iconKind, int(QMessageBox::Critical));
    QCOMPARE(box.text, message);
    // The tooltip still shows the device the line opens.
    QCOMPARE(spin->toolTip(), m_beacons->a().devicePath());
    // The real folder has to be back before the file in it can be read again.
    unblockSettingsFolder();

    QFile file(QDir(m_folder).filePath(QStringLiteral("Orvela.conf")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must be unchanged to the byte, which also shows that the refused change was not
    // written later, once the folder was back.
    QCOMPARE(file.readAll(), fileBefore);
    QCOMPARE(currentDevice(7), m_beacons->a().devicePath());
}

int main(int argc, char **argv)
{
    // Comes before the application object, so that the user's real settings are out of reach from
    // the start.
    useTemporaryConfigHome();
    QApplication app(argc, argv);
    int failures = 0;
    {
        // Each test object lives in its own block: it is destroyed, with any form and
        // pseudo-terminals it holds, before the next one starts and while the application object
        // still exists.
        TestDeviceMenuEntries entries;
        failures += QTest::qExec(&entries, argc, argv);
    }
    {
        TestDeviceMenuWindow window;
        failures += QTest::qExec(&window, argc, argv);
    }
    // Reduced to 0 or 1 because an exit status keeps only eight bits: 256 failures returned as
    // they are would read as success.
    return failures == 0 ? 0 : 1;
}

#include "tst_devicemenu.moc"
