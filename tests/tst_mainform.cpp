// SPDX-License-Identifier: MIT
// The window as the operator first sees it, and the general error box.
#include "app/mainform.h"
#include "app/widgets/TApdStatusLight.h"
#include "base/guard.h"
#include "console/qvConsole.h"
#include "support/filedialogdriver.h"
#include "support/menudriver.h"
#include "support/modalcatcher.h"
#include "support/testenv.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestMainForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstStart();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void buttonsBoundToActions_data();
    void buttonsBoundToActions();
    void statusBar();
    void windowShrinksBelowItsControls();
    void consoleSettings();
    void fullStopRule_data();
    void fullStopRule();
    void guardShowsTheGeneralBox();
    void generalBoxIsPlainTextOverTheMainWindow();
    void guardLogsAnExceptionWithoutMessage();

    void consoleMenuKeepsItsUsualItems();
    void consoleMenuRecordsIntoOneFile();
    void consoleRecordingReplacesOnlyWhenConfirmed();
    void consoleRecordingRefused_data();
    void consoleRecordingRefused();
    void consoleMenuClears();
    void consoleMenuNamesTheFileAsText();
    void consoleMenuItemDoesWhatItSaid();
    void accessibleNames_data();
    void accessibleNames();
    void lightDescriptionFollowsIt();

private:
    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        return form->findChild<T *>(name);
    }

    std::unique_ptr<TMainForm> form;
    ModalCatcher *boxes = nullptr;
};

void TestMainForm::initTestCase()
{
    useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
}

void TestMainForm::init()
{
    boxes = new ModalCatcher(this);
    form = std::make_unique<TMainForm>();
    form->startUp();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestMainForm::cleanup()
{
    form.reset();
    delete boxes;
    boxes = nullptr;
}

void TestMainForm::firstStart()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Démonstration balises laser"));
    QCOMPARE(form->size(), QSize(652, 671));
    QCOMPARE(child<QSpinBox>(QStringLiteral("edComA"))->value(), 1);
    QCOMPARE(child<QSpinBox>(QStringLiteral("edComB"))->value(), 2);
    QVERIFY(!child<QWidget>(QStringLiteral("shTarget"))->isVisible());
    QVERIFY(!child<QCheckBox>(QStringLiteral("chkComOpened"))->isChecked());
    QCOMPARE(child<QLabel>(QStringLiteral("StatusPane"))->text(), QString());
    for (const char *light : {"ledTxA", "ledTxB", "ledSweaping", "ledAutoRead"}) {
        auto *led = child<TApdStatusLight>(QString::fromLatin1(light));
        QVERIFY2(led && !led->Lit(), light);
        QCOMPARE(led->size(), QSize(13, 13));
        QCOMPARE(led->LitColor(), QColor(0, 255, 0));
        QCOMPARE(led->NotLitColor(), QColor(0, 128, 0));
    }
    QVERIFY(!form->sweeping());
    QVERIFY(!form->autoRead());
    QVERIFY(!form->reading());
    QVERIFY(!form->beaconsInitialised());
    QVERIFY(!QApplication::windowIcon().isNull());
    auto *image = child<QLabel>(QStringLiteral("Image1"));
    QCOMPARE(image->pixmap().size(), QSize(80, 70));
}

void TestMainForm::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::newRow("pnlTerrain") << "pnlTerrain" << QRect(0, 0, 467, 652);
    QTest::newRow("pnlUI") << "pnlUI" << QRect(467, 0, 185, 652);
    QTest::newRow("RzStatusBar") << "RzStatusBar" << QRect(0, 652, 652, 19);
    QTest::newRow("PaintBox") << "PaintBox" << QRect(1, 1, 465, 650);
    QTest::newRow("shBeaconA") << "shBeaconA" << QRect(8, 8, 45, 41);
    QTest::newRow("shBeaconB") << "shBeaconB" << QRect(409, 8, 45, 41);
    QTest::newRow("shTarget") << "shTarget" << QRect(96, 100, 29, 29);
    QTest::newRow("Label2") << "Label2" << QRect(22, 12, 19, 32);
    QTest::newRow("Label3") << "Label3" << QRect(423, 13, 20, 32);
    QTest::newRow("RzGroupBox1") << "RzGroupBox1" << QRect(4, 4, 177, 137);
    QTest::newRow("RzGroupBox2") << "RzGroupBox2" << QRect(4, 141, 177, 243);
    QTest::newRow("Panel1") << "Panel1" << QRect(4, 384, 177, 172);
    QTest::newRow("Image1") << "Image1" << QRect(4, 556, 177, 92);
    QTest::newRow("qvConsole") << "qvConsole" << QRect(3, 3, 171, 166);
    QTest::newRow("Label6") << "Label6" << QRect(88, 24, 28, 13);
    QTest::newRow("Label1") << "Label1" << QRect(150, 24, 15, 13);
    QTest::newRow("Bevel1") << "Bevel1" << QRect(16, 40, 165, 5);
    QTest::newRow("Bevel2") << "Bevel2" << QRect(72, 24, 9, 73);
    QTest::newRow("Bevel3") << "Bevel3" << QRect(136, 24, 9, 73);
    QTest::newRow("Label11") << "Label11" << QRect(16, 52, 46, 13);
    QTest::newRow("edComA") << "edComA" << QRect(80, 48, 47, 21);
    QTest::newRow("ledTxA") << "ledTxA" << QRect(152, 52, 13, 13);
    QTest::newRow("Label12") << "Label12" << QRect(16, 76, 46, 13);
    QTest::newRow("edComB") << "edComB" << QRect(80, 72, 47, 21);
    QTest::newRow("ledTxB") << "ledTxB" << QRect(152, 76, 13, 13);
    QTest::newRow("chkComOpened") << "chkComOpened" << QRect(20, 108, 73, 17);
    QTest::newRow("RzButton1") << "RzButton1" << QRect(12, 24, 161, 25);
    QTest::newRow("RzLabel1") << "RzLabel1" << QRect(12, 60, 161, 21);
    QTest::newRow("ledSweaping") << "ledSweaping" << QRect(156, 64, 13, 13);
    QTest::newRow("RzButton2") << "RzButton2" << QRect(12, 84, 81, 25);
    QTest::newRow("RzButton3") << "RzButton3" << QRect(92, 84, 81, 25);
    QTest::newRow("RzLabel2") << "RzLabel2" << QRect(12, 124, 161, 21);
    QTest::newRow("RzButton4") << "RzButton4" << QRect(12, 148, 161, 25);
    QTest::newRow("RzLabel3") << "RzLabel3" << QRect(12, 184, 161, 21);
    QTest::newRow("ledAutoRead") << "ledAutoRead" << QRect(156, 188, 13, 13);
    QTest::newRow("RzButton5") << "RzButton5" << QRect(12, 208, 81, 25);
    QTest::newRow("RzButton6") << "RzButton6" << QRect(92, 208, 81, 25);
}

void TestMainForm::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QWidget *w = child(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->geometry(), place);
}

void TestMainForm::buttonsBoundToActions_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("1") << "RzButton1"
                       << "actInitBeacons"
                       << "Initialisation balises"
                       << "Initialisation balises (F2)";
    QTest::newRow("2") << "RzButton2"
                       << "actStartSweaping"
                       << "Start"
                       << "Démarrer le balayage (F3)";
    QTest::newRow("3") << "RzButton3"
                       << "actStopSweaping"
                       << "Stop"
                       << "Arrêter le balayage (F4)";
    QTest::newRow("4") << "RzButton4"
                       << "actReadSingle"
                       << "Lecture simple"
                       << "Lecture simple (F5)";
    QTest::newRow("5") << "RzButton5"
                       << "actReadAutoStart"
                       << "Start"
                       << "Démarrer la lecture automatique (F6)";
    QTest::newRow("6") << "RzButton6"
                       << "actReadAutoStop"
                       << "Stop"
                       << "Arrêter la lecture automatique (F7)";
}

void TestMainForm::buttonsBoundToActions()
{
    QFETCH(QString, button);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);
    auto *b = child<QAbstractButton>(button);
    auto *a = form->findChild<QAction *>(action);
    QVERIFY(b && a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(b->text(), caption);
    QCOMPARE(b->toolTip(), toolTip);
    // With the link closed every command is unavailable.
    QTRY_VERIFY(!b->isEnabled());
    QVERIFY(!a->isEnabled());
}

void TestMainForm::statusBar()
{
    QCOMPARE(child<QLabel>(QStringLiteral("VersionCaption"))->text(), QStringLiteral("Version"));
    QCOMPARE(child<QLabel>(QStringLiteral("VersionNumber"))->text(), QStringLiteral("1.0.0.16"));
    QCOMPARE(child(QStringLiteral("RzVersionInfoStatus1"))->width(), 100);
    QCOMPARE(child(QStringLiteral("RzStatusPane1"))->width(), 20);
    QCOMPARE(child(QStringLiteral("StatusPane"))->width(), 532);
    QCOMPARE(child<QLabel>(QStringLiteral("StatusPane"))->palette().color(QPalette::WindowText),
             QColor(0, 0, 128));

    // Both panes have the same flat frame, in the shadow colour, whatever
    // colour their text has; the message pane needs a text to show it.
    child<QLabel>(QStringLiteral("StatusPane"))->setText(QStringLiteral("Balayage activé"));
    const QRgb shadow = form->palette().color(QPalette::Dark).rgb();
    for (const char *name : {"StatusPane", "RzVersionInfoStatus1"}) {
        const QImage pane = child(QString::fromLatin1(name))->grab().toImage();
        const int midX = pane.width() / 2;
        const int midY = pane.height() / 2;
        const QPoint edges[] = {
            {midX, 0}, {midX, pane.height() - 1}, {0, midY}, {pane.width() - 1, midY}};
        for (const QPoint edge : edges)
            QVERIFY2(pane.pixel(edge) == shadow,
                     qPrintable(QStringLiteral("%1 at (%2, %3): %4")
                                    .arg(QLatin1String(name))
                                    .arg(edge.x())
                                    .arg(edge.y())
                                    .arg(pane.pixelColor(edge).name())));
    }
}

void TestMainForm::windowShrinksBelowItsControls()
{
    // A stored placement smaller than the controls must still be taken.
    form->resize(300, 400);
    QTRY_COMPARE(form->size(), QSize(300, 400));
}

void TestMainForm::consoleSettings()
{
    auto *console = child<TqvConsole>(QStringLiteral("qvConsole"));
    QCOMPARE(console->MaxLines(), 1000);
    QCOMPARE(console->Prefix(), ptNone);
    QVERIFY(!console->Recording());
    QVERIFY(console->isReadOnly());
    QCOMPARE(console->palette().color(QPalette::Base), QColor(0, 128, 0));
    QCOMPARE(console->palette().color(QPalette::Text), QColor(0, 255, 0));
    QCOMPARE(console->font().family(), QStringLiteral("Liberation Mono"));
    QCOMPARE(console->font().pixelSize(), 11);
}

void TestMainForm::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "ie_NOpen - device not open"
                            << "ie_NOpen - device not open.";
    QTest::newRow("full stop kept") << "Fin."
                                    << "Fin.";
    QTest::newRow("space sorts before") << "Fin "
                                        << "Fin ";
    QTest::newRow("closing bracket sorts before") << "(x)"
                                                  << "(x)";
    QTest::newRow("digit sorts after") << "Erreur E/S 28"
                                       << "Erreur E/S 28.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMainForm::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(guard::generalErrorText(message), shown);
}

void TestMainForm::guardShowsTheGeneralBox()
{
    bool after = false;
    guard::run([&] {
        throw EFloatError(QStringLiteral("Opération en virgule flottante incorrecte"));
        after = true;
    });
    QVERIFY(!after);
    QCOMPARE(boxes->boxes().size(), 1);
    const auto box = boxes->boxes().first();
    QCOMPARE(box.title, QStringLiteral("Démonstration balises laser"));
    QCOMPARE(box.text, QStringLiteral("Opération en virgule flottante incorrecte."));
    QCOMPARE(box.iconKind, int(QMessageBox::Critical));
    QVERIFY(!guard::generalErrorBoxOpen());
}

void TestMainForm::generalBoxIsPlainTextOverTheMainWindow()
{
    // Another program has the focus: no window of ours is active.
    QApplication::setActiveWindow(nullptr);
    const QString message = QStringLiteral("<img src=\"x\"> AT&T <b>gras</b>");
    guard::run([&] { throw EAppError(message); });
    QCOMPARE(boxes->boxes().size(), 1);
    const auto box = boxes->boxes().first();
    QCOMPARE(box.text, message + QLatin1Char('.'));
    QCOMPARE(box.textFormat, Qt::PlainText);
    QCOMPARE(box.parent, form.get());
}

void TestMainForm::guardLogsAnExceptionWithoutMessage()
{
    QTest::ignoreMessage(QtCriticalMsg,
                         "A handler ended on an exception of unknown type; it was ignored.");
    bool after = false;
    guard::run([&] {
        throw 42;
        after = true;
    });
    QVERIFY(!after);
    QVERIFY(boxes->boxes().isEmpty());
}

// ---------------------------------------------------------------- console menu

namespace {
const QString SaveConsoleItem = QStringLiteral("Enregistrer la console…");
const QString ClearConsoleItem = QStringLiteral("Effacer la console");
const QString ConsoleDialog = QStringLiteral("ConsoleFileDialog");
// Whether a dialog named `name` is up. A dialog comes up at once from the
// menu's command, so no wait is needed to see that none did.
bool fileDialogShown(const QString &name)
{
    QCoreApplication::processEvents();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (window->objectName() == name && window->isVisible())
            return true;
    return false;
}
QString stopRecordingItem(const QString &file)
{
    return QStringLiteral("Arrêter l'enregistrement de la console (%1)").arg(file);
}
QString resumeRecordingItem(const QString &file)
{
    return QStringLiteral("Reprendre l'enregistrement de la console (%1)").arg(file);
}
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

void TestMainForm::consoleMenuKeepsItsUsualItems()
{
    auto *console = child<TqvConsole>(QStringLiteral("qvConsole"));
    console->AddLine(QStringLiteral("[TxA] UUUUU"));
    const QPoint at(10, 10);

    QStringList usual;
    {
        const std::unique_ptr<QMenu> standard(console->createStandardContextMenu(at));
        const QList<QAction *> actions = standard->actions();
        for (const QAction *action : actions)
            if (!action->isSeparator())
                usual.append(action->text());
    }
    QVERIFY(!usual.isEmpty());
    // The toolkit's own items speak French like the rest of the window.
    QVERIFY2(usual.join(QLatin1Char('|')).contains(QStringLiteral("Tout sélectionner")),
             qPrintable(usual.join(QLatin1Char('|'))));

    const QStringList ours{SaveConsoleItem, ClearConsoleItem};
    QCOMPARE(pickFromContextMenu(console->viewport(), at), usual + ours);
}

void TestMainForm::consoleMenuRecordsIntoOneFile()
{
    auto *console = child<TqvConsole>(QStringLiteral("qvConsole"));
    QWidget *view = console->viewport();
    const QPoint at(10, 10);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("console.txt"));
    console->AddLine(QStringLiteral("avant"));

    // The first time, the operator cancels.
    QCOMPARE(pickFromContextMenu(view, at, SaveConsoleItem).constLast(), ClearConsoleItem);
    QFileDialog *dialog = waitForFileDialog(ConsoleDialog);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Enregistrer la console"));
    QVERIFY(answerFileDialog(ConsoleDialog, QString()));
    QCoreApplication::processEvents();
    QVERIFY(!console->Recording());
    QVERIFY(!QFile::exists(path));

    pickFromContextMenu(view, at, SaveConsoleItem);
    QVERIFY(answerFileDialog(ConsoleDialog, path));
    QTRY_VERIFY(console->Recording());
    console->AddLine(QStringLiteral("[TxA] ?"));

    // From now on the item switches recording off and on into the same file.
    QVERIFY(
        pickFromContextMenu(view, at, stopRecordingItem(path)).contains(stopRecordingItem(path)));
    QVERIFY(!console->Recording());
    console->AddLine(QStringLiteral("[RxA] 64"));
    QVERIFY(pickFromContextMenu(view, at, resumeRecordingItem(path))
                .contains(resumeRecordingItem(path)));
    QVERIFY(console->Recording());
    console->AddLine(QStringLiteral("[RxA] FF"));

    QVERIFY(!fileDialogShown(ConsoleDialog));
    QCOMPARE(fileBytes(path), QByteArray("[TxA] ?\r\n[RxA] FF\r\n"));
    QCOMPARE(console->lines(),
             (QStringList{QStringLiteral("avant"), QStringLiteral("[TxA] ?"),
                          QStringLiteral("[RxA] 64"), QStringLiteral("[RxA] FF")}));
    QVERIFY(boxes->boxes().isEmpty());
}

void TestMainForm::consoleRecordingReplacesOnlyWhenConfirmed()
{
    auto *console = child<TqvConsole>(QStringLiteral("qvConsole"));
    QWidget *view = console->viewport();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ancien.txt"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("garder\r\n");
    }
    boxes->setDismiss(false);

    // Kept: the default answer.
    pickFromContextMenu(view, QPoint(10, 10), SaveConsoleItem);
    QVERIFY(answerFileDialog(ConsoleDialog, path));
    QTRY_COMPARE(boxes->openBoxes(), 1);
    QCOMPARE(boxes->boxes().constLast().objectName, QStringLiteral("ReplaceFileBox"));
    QCOMPARE(boxes->boxes().constLast().text,
             QStringLiteral("Le fichier ancien.txt existe déjà.\nVoulez-vous le remplacer ?"));
    boxes->dismissAll();
    QTRY_COMPARE(boxes->openBoxes(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!console->Recording());
    QCOMPARE(fileBytes(path), QByteArray("garder\r\n"));

    // Replaced.
    pickFromContextMenu(view, QPoint(10, 10), SaveConsoleItem);
    QVERIFY(answerFileDialog(ConsoleDialog, path));
    QTRY_COMPARE(boxes->openBoxes(), 1);
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    QVERIFY(box);
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons)
        if (button->text() == QStringLiteral("Remplacer"))
            button->click();
    QTRY_VERIFY(console->Recording());
    console->AddLine(QStringLiteral("nouveau"));
    QCOMPARE(fileBytes(path), QByteArray("nouveau\r\n"));
}

void TestMainForm::consoleRecordingRefused_data()
{
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<QString>("message");
    // Refused to root as well: a folder that is a regular file, a full device.
    QTest::newRow("folder is a file") << "blocker/console.txt"
                                      << "Nom de fichier incorrect.";
    QTest::newRow("no such folder") << "missing/console.txt"
                                    << "Fichier introuvable.";
}

void TestMainForm::consoleRecordingRefused()
{
    QFETCH(QString, leaf);
    QFETCH(QString, message);
    QTemporaryDir dir;
    {
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    auto *console = child<TqvConsole>(QStringLiteral("qvConsole"));

    pickFromContextMenu(console->viewport(), QPoint(10, 10), SaveConsoleItem);
    QVERIFY(answerFileDialog(ConsoleDialog, dir.filePath(leaf)));
    QTRY_COMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().constFirst().objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(boxes->boxes().constFirst().text, message);
    QVERIFY(!console->Recording());
    // Nothing was opened: the next try asks for a file again.
    QVERIFY(pickFromContextMenu(console->viewport(), QPoint(10, 10)).contains(SaveConsoleItem));
}

void TestMainForm::consoleMenuClears()
{
    auto *console = child<TqvConsole>(QStringLiteral("qvConsole"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("console.txt"));
    console->setRecordToFile(path);
    console->setRecording(true);
    console->AddLine(QStringLiteral("un"));
    console->AddLine(QStringLiteral("deux"));

    pickFromContextMenu(console->viewport(), QPoint(10, 10), ClearConsoleItem);
    QCOMPARE(console->lines(), QStringList());
    console->AddLine(QStringLiteral("trois"));
    QCOMPARE(console->lines(), QStringList{QStringLiteral("trois")});
    // The view is emptied, never the file.
    QCOMPARE(fileBytes(path), QByteArray("un\r\ndeux\r\ntrois\r\n"));
}

void TestMainForm::consoleMenuNamesTheFileAsText()
{
    auto *console = child<TqvConsole>(QStringLiteral("qvConsole"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AT&T <b>gras.txt"));
    pickFromContextMenu(console->viewport(), QPoint(10, 10), SaveConsoleItem);
    QVERIFY(answerFileDialog(ConsoleDialog, path));
    QTRY_VERIFY(console->Recording());

    // A single "&" would mark a shortcut letter and vanish from the item.
    QString shown = path;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QVERIFY(pickFromContextMenu(console->viewport(), QPoint(10, 10))
                .contains(stopRecordingItem(shown)));
    console->AddLine(QStringLiteral("ligne"));
    QCOMPARE(fileBytes(path), QByteArray("ligne\r\n"));
}

void TestMainForm::consoleMenuItemDoesWhatItSaid()
{
    auto *console = child<TqvConsole>(QStringLiteral("qvConsole"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("console.txt"));
    console->setRecordToFile(path);
    console->setRecording(true);

    QWidget *view = console->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            view->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    auto *record = menu->findChild<QAction *>(QStringLiteral("actConsoleRecord"));
    QVERIFY(record);
    QCOMPARE(record->text(), stopRecordingItem(path));

    // Recording stops by itself while the menu is open (a failed write does
    // that); the item still stops it, never starts it again.
    console->setRecording(false);
    menu->close();
    record->trigger();
    QVERIFY(!console->Recording());
}

// ---------------------------------------------------------------- screen readers

void TestMainForm::accessibleNames_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("name");
    QTest::newRow("edComA") << "edComA"
                            << "Port balise A";
    QTest::newRow("edComB") << "edComB"
                            << "Port balise B";
    QTest::newRow("ledTxA") << "ledTxA"
                            << "Émission balise A";
    QTest::newRow("ledTxB") << "ledTxB"
                            << "Émission balise B";
    QTest::newRow("ledSweaping") << "ledSweaping"
                                 << "Balayage en cours";
    QTest::newRow("ledAutoRead") << "ledAutoRead"
                                 << "Lecture automatique en cours";
    QTest::newRow("qvConsole") << "qvConsole"
                               << "Console";
    QTest::newRow("pnlTerrain") << "pnlTerrain"
                                << "Terrain";
    QTest::newRow("shTarget") << "shTarget"
                              << "Cible";
}

void TestMainForm::accessibleNames()
{
    QFETCH(QString, widget);
    QFETCH(QString, name);
    QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(child(widget));
    QVERIFY(readOut);
    QCOMPARE(readOut->text(QAccessible::Name), name);
}

void TestMainForm::lightDescriptionFollowsIt()
{
    auto *light = child<TApdStatusLight>(QStringLiteral("ledSweaping"));
    QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(light);
    QVERIFY(readOut);
    QCOMPARE(readOut->text(QAccessible::Description), QStringLiteral("éteint"));
    light->setLit(true);
    QCOMPARE(readOut->text(QAccessible::Description), QStringLiteral("allumé"));
    light->setLit(false);
    QCOMPARE(readOut->text(QAccessible::Description), QStringLiteral("éteint"));
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
