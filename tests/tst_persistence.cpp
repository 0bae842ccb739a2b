// SPDX-License-Identifier: MIT
// The main window's settings from start to close: the line numbers and the
// placement it reads and stores, and what it does when the store fails, with
// a real settings file under a scratch user configuration folder.
#include "app/mainform.h"
#include "settings/restoredsize.h"
#include "support/fsuid.h"
#include "support/modalcatcher.h"
#include "support/settingsfolder.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

const QString ApplicationTitle = QStringLiteral("Démonstration balises laser");

// Returned without a copy, as QSettings cannot be copied. Each call opens the store afresh, at the
// path that m_file names, so a test reads what was stored through an object of its own and not
// through the window's.
QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                     QStringLiteral("Orvela"));
}

// Key and group lists are compared whole, so they are put in one fixed order first and the
// expected lists are written alphabetically.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row when a
// function has a _data() partner. A row therefore begins with no settings file, no form and an
// empty list of boxes. The window saves in two steps, the placement on close() and the port values
// on destruction, so a test that looks at the stored result must go through both.
class TestPersistence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstStart();
    void storedOnClosing_data();
    void storedOnClosing();
    void placementRestored_data();
    void placementRestored();
    void maximisedRoundTrip();
    void restoredOuterSize_data();
    void restoredOuterSize();
    void unusableStoredSize_data();
    void unusableStoredSize();
    void unreadableValue_data();
    void unreadableValue();
    void refusedWrites();

private:
    // QSettings keeps what it read of a file and notices a new content by its
    // size and modification time: each file written here is dated later than
    // any before it.
    void writeFile(const QByteArray &content);
    QByteArray fileContent() const;
    void setFolderWritable(bool writable);

    void startForm();
    // Looked up by object name in the live form, so these accessors and screenCentre() may be used
    // only between startForm() and form.reset().
    QSpinBox *edComA() const { return form->findChild<QSpinBox *>(QStringLiteral("edComA")); }
    QSpinBox *edComB() const { return form->findChild<QSpinBox *>(QStringLiteral("edComB")); }
    QPoint screenCentre() const { return form->screen()->availableGeometry().center(); }

    QString m_home;
    QString m_file;
    // Counts over the whole run and is not reset in init(), because the dates must keep rising
    // from one test to the next.
    int m_filesWritten = 0;
    // Owned here so that a test can destroy the window at a chosen moment: destruction is itself a
    // step under test, as it stores the port values.
    std::unique_ptr<TMainForm> form;
    // Exists from init() to cleanup() and is null outside them.
    ModalCatcher *boxes = nullptr;
};

void TestPersistence::initTestCase()
{
    // Has to come before the first QSettings object or form, so that both resolve their paths
    // under the scratch folder and not in the real user's configuration.
    m_home = useTemporaryConfigHome();
    m_file = QDir(m_home).filePath(QStringLiteral("QV/Orvela.conf"));
    TMainForm::initialiseApplication(*qApp);
}

void TestPersistence::init()
{
    // The result of remove() is ignored because it is also false when there was no file. The check
    // that follows is what counts: no file may be left.
    QFile::remove(m_file);
    QVERIFY(!QFileInfo::exists(m_file));
    // Made anew for each test, so the number of boxes starts at zero, and before any form exists,
    // so that a box shown during start-up is already recorded.
    boxes = new ModalCatcher(this);
}

void TestPersistence::cleanup()
{
    // Runs after a failed test too. If refusedWrites() stops halfway, the folder would otherwise
    // stay locked for the tests that follow.
    setFolderWritable(true);
    // The form goes before the catcher, since its destructor can still open an error box. After a
    // test that has already destroyed the form this does nothing.
    form.reset();
    delete boxes;
    boxes = nullptr;
}

void TestPersistence::writeFile(const QByteArray &content)
{
    // The folder may not exist yet when this is the first thing to write there; an existing folder
    // is left as it is.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    // The bytes must reach the file before its date is set. Data still in the buffer would be
    // written on closing and move the modification time back to the present.
    QVERIFY(file.flush());
    // The first file is dated one second ahead, the second two seconds ahead, and so on, so two
    // files written within the same second still carry different dates.
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++m_filesWritten),
                             QFileDevice::FileModificationTime));
}

// Gives an empty array for a missing file as well as for an empty one; a test that needs to tell
// them apart checks the file's existence separately.
QByteArray TestPersistence::fileContent() const
{
    QFile file(m_file);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ordinary user may read the file but not replace it (QSettings writes a
// new file and renames it over the old one).
void TestPersistence::setFolderWritable(bool writable)
{
    const bool done = setSettingsFolderWritable(m_home, QFileInfo(m_file).absolutePath(), writable);
    // Failing to lock the folder fails the test, since the refusal would then not be tested.
    // Failing to unlock is let through, because cleanup() also calls this for tests that never
    // made the folder.
    QVERIFY(done || writable);
    if (!writable)
        QVERIFY(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::ReadOther));
}

void TestPersistence::startForm()
{
    // The new form is built before the assignment destroys an old one. A test that starts twice
    // therefore resets the form itself first, so that the first window has stored everything
    // before the second reads.
    form = std::make_unique<TMainForm>();
    form->startUp();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestPersistence::firstStart()
{
    startForm();
    QCOMPARE(form->windowTitle(), ApplicationTitle);
    QCOMPARE(edComA()->value(), 1);
    QCOMPARE(edComB()->value(), 2);
    QCOMPARE(form->size(), QSize(652, 671));
    // The window system may place the window some time after it is shown, so positions and sizes
    // are polled with the QTRY macros where they can still change.
    QTRY_COMPARE(form->frameGeometry().center(), screenCentre());
    QVERIFY(!form->isMaximized());
    // The first read made the location, empty; nothing is written before closing.
    QVERIFY(QFileInfo::exists(m_file));
    QCOMPARE(fileContent(), QByteArray());
    QVERIFY(boxes->boxes().isEmpty());
}

void TestPersistence::storedOnClosing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("setA"); // 0: left as shown
    QTest::addColumn<int>("setB");
    QTest::addColumn<int>("shownA");
    QTest::addColumn<int>("shownB");
    QTest::addColumn<QString>("storedA");
    QTest::addColumn<QString>("storedB");

    // Untouched defaults are written out as well: the file holds 1 and 2 after closing although it
    // had no such keys before.
    QTest::newRow("defaults unchanged") << QByteArray() << 0 << 0 << 1 << 2 << "1"
                                        << "2";
    QTest::newRow("changed before closing") << QByteArray() << 4 << 6 << 1 << 2 << "4"
                                            << "6";
    // The stored 0 is shown as 1 and the stored 12 as 8. Nothing is edited in this row, yet
    // closing writes the corrected 1 and 8 back.
    QTest::newRow("out of range shows the nearer bound")
        << QByteArray("[parms]\nBeaconAComPort=0\nBeaconBComPort=12\n") << 0 << 0 << 1 << 8 << "1"
        << "8";
}

void TestPersistence::storedOnClosing()
{
    QFETCH(QByteArray, file);
    QFETCH(int, setA);
    QFETCH(int, setB);
    QFETCH(int, shownA);
    QFETCH(int, shownB);
    QFETCH(QString, storedA);
    QFETCH(QString, storedB);

    // An empty column means no file at all, which is how init() left things, and not a file of
    // zero length.
    if (!file.isEmpty())
        writeFile(file);
    startForm();
    QCOMPARE(edComA()->value(), shownA);
    QCOMPARE(edComB()->value(), shownB);
    if (setA)
        edComA()->setValue(setA);
    if (setB)
        edComB()->setValue(setB);
    // A known position lets Left and Top be compared with fixed numbers below. The wait makes sure
    // the move has taken effect before the frame is read.
    form->move(100, 120);
    QTRY_COMPARE(form->frameGeometry().topLeft(), QPoint(100, 120));
    // Taken now because the form no longer exists when the stored values are compared.
    const QRect frame = form->frameGeometry();

    // close() stores the placement and reset() the port values, so both must be done before the
    // store is opened for reading.
    form->close();
    form.reset();

    QVERIFY(boxes->boxes().isEmpty());
    QSettings stored = userSettings();
    // Comparing the complete lists of groups and keys also catches an entry that is stored but not
    // expected.
    QCOMPARE(sorted(stored.childGroups()), QStringList({"MainForm", "parms"}));
    stored.beginGroup(QStringLiteral("parms"));
    QCOMPARE(sorted(stored.childKeys()), QStringList({"BeaconAComPort", "BeaconBComPort"}));
    QCOMPARE(stored.value("BeaconAComPort").toString(), storedA);
    QCOMPARE(stored.value("BeaconBComPort").toString(), storedB);
    stored.endGroup();
    stored.beginGroup(QStringLiteral("MainForm"));
    QCOMPARE(sorted(stored.childKeys()),
             QStringList({"Bottom", "Left", "Maximized", "Right", "Saved", "Top"}));
    QCOMPARE(stored.value("Maximized").toString(), QStringLiteral("0"));
    QCOMPARE(stored.value("Saved").toString(), QStringLiteral("1"));
    QCOMPARE(stored.value("Left").toString(), QStringLiteral("100"));
    QCOMPARE(stored.value("Top").toString(), QStringLiteral("120"));
    // Right and bottom lie just outside the window.
    QCOMPARE(stored.value("Right").toString(), QString::number(100 + frame.width()));
    // QRect::bottom() would be one less. A frame 698 high at top 120 has bottom() 817, while the
    // value stored is 120 + 698 = 818.
    QCOMPARE(stored.value("Bottom").toString(), QString::number(120 + frame.height()));
}

void TestPersistence::placementRestored_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QPoint>("topLeft"); // when not centred

    // 730 - 30 and 740 - 40 both give 700, the size expected in every row. It is the outer size,
    // frame included, not that of the client area.
    QTest::newRow("saved placement")
        << QByteArray("[MainForm]\nSaved=1\nLeft=30\nTop=40\nRight=730\nBottom=740\n") << false
        << QPoint(30, 40);
    // Text that is not a number counts as not saved: the position is dropped and the window
    // centred, but the 700 by 700 size is still taken from the file.
    QTest::newRow("letters in Saved")
        << QByteArray("[MainForm]\nSaved=oui\nLeft=30\nTop=40\nRight=730\nBottom=740\n") << true
        << QPoint();
    // The size is 5700 - 5000 by -4300 + 5000, again 700 by 700. Only the unreachable corner is
    // replaced, by the origin.
    QTest::newRow("top-left on no screen")
        << QByteArray("[MainForm]\nSaved=1\nLeft=5000\nTop=-5000\nRight=5700\nBottom=-4300\n")
        << false << QPoint(0, 0);
}

void TestPersistence::placementRestored()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, centred);
    QFETCH(QPoint, topLeft);

    writeFile(file);
    startForm();
    QTRY_COMPARE(form->frameGeometry().size(), QSize(700, 700));
    if (centred)
        QTRY_COMPARE(form->frameGeometry().center(), screenCentre());
    else
        QTRY_COMPARE(form->frameGeometry().topLeft(), topLeft);
    QVERIFY(!form->isMaximized());
    QVERIFY(boxes->boxes().isEmpty());
}

void TestPersistence::maximisedRoundTrip()
{
    startForm();
    form->move(150, 160);
    form->resize(600, 620);
    QTRY_COMPARE(form->frameGeometry().topLeft(), QPoint(150, 160));
    QTRY_COMPARE(form->size(), QSize(600, 620));
    // The frame before maximising is what closing must store, next to Maximized=1, so that the
    // second window has a normal size to go back to.
    const QRect normal = form->frameGeometry();
    form->showMaximized();
    QTRY_VERIFY(form->isMaximized());
    // The maximised state can be reported before the geometry follows. Waiting for a different
    // frame makes sure that closing happens while the current and the normal rectangles really
    // differ.
    QTRY_VERIFY(form->frameGeometry() != normal);
    form->close();
    form.reset();

    {
        QSettings stored = userSettings();
        stored.beginGroup(QStringLiteral("MainForm"));
        QCOMPARE(stored.value("Maximized").toString(), QStringLiteral("1"));
        QCOMPARE(stored.value("Left").toString(), QStringLiteral("150"));
        QCOMPARE(stored.value("Top").toString(), QStringLiteral("160"));
        QCOMPARE(stored.value("Right").toString(), QString::number(150 + normal.width()));
        QCOMPARE(stored.value("Bottom").toString(), QString::number(160 + normal.height()));
    }

    // This second window reads what the first one stored. It must open maximised, and showNormal()
    // must then bring back the very frame recorded in normal.
    startForm();
    QTRY_VERIFY(form->isMaximized());
    form->showNormal();
    QTRY_VERIFY(!form->isMaximized());
    QTRY_COMPARE(form->frameGeometry(), normal);
    QCOMPARE(form->size(), QSize(600, 620));
    QVERIFY(boxes->boxes().isEmpty());
}

void TestPersistence::restoredOuterSize_data()
{
    // The edges are 64-bit because the difference of two 32-bit values may not fit in 32 bits:
    // from Min to Max is 4294967295. The rows use LL literals since the type of each value must
    // match its column exactly.
    QTest::addColumn<qint64>("left");
    QTest::addColumn<qint64>("top");
    QTest::addColumn<qint64>("right");
    QTest::addColumn<qint64>("bottom");
    // The directions whose extent comes from the file; in the others the edges hold the window's
    // own extent, which is not checked against the limits. The fitted column equals this one when
    // the size is kept and names both directions when the design size replaces it.
    QTest::addColumn<Qt::Orientations>("stored");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<Qt::Orientations>("fitted");

    constexpr qint64 Min = std::numeric_limits<qint32>::min();
    constexpr qint64 Max = std::numeric_limits<qint32>::max();
    const Qt::Orientations both = Qt::Horizontal | Qt::Vertical;
    const Qt::Orientations none;
    const QSize design(660, 698);
    const QSize minimum(120, 90);

    QTest::newRow("usable, kept") << 30LL << 40LL << 730LL << 640LL << both << minimum
                                  << QSize(700, 600) << both;
    // The width is 100 - 300 = -200 while the height, 600, is usable. One bad direction is enough
    // to discard both and take the design size.
    QTest::newRow("inverted width")
        << 300LL << 40LL << 100LL << 640LL << both << minimum << design << both;
    QTest::newRow("inverted height")
        << 30LL << 640LL << 730LL << 40LL << both << minimum << design << both;
    QTest::newRow("empty width") << 30LL << 40LL << 30LL << 640LL << both << minimum << design
                                 << both;
    QTest::newRow("empty height") << 30LL << 40LL << 730LL << 40LL << both << minimum << design
                                  << both;
    // With a minimum of 0 by 0 an extent of 0 is not below the minimum, so an empty size has to be
    // refused in its own right.
    QTest::newRow("empty, no minimum known")
        << 30LL << 40LL << 30LL << 40LL << both << QSize(0, 0) << design << both;
    // 150 - 30 = 120 and 130 - 40 = 90 match the minimum exactly and are kept: the limit is
    // inclusive. The next two rows fall one short, with 119 and 89.
    QTest::newRow("at the minimum")
        << 30LL << 40LL << 150LL << 130LL << both << minimum << QSize(120, 90) << both;
    QTest::newRow("one short of the minimum width")
        << 30LL << 40LL << 149LL << 130LL << both << minimum << design << both;
    QTest::newRow("one short of the minimum height")
        << 30LL << 40LL << 150LL << 129LL << both << minimum << design << both;
    // The upper limit is inclusive too: 1920 by 1080 is kept, and one more in either direction is
    // not.
    QTest::newRow("at the screens' area")
        << 0LL << 0LL << 1920LL << 1080LL << both << minimum << QSize(1920, 1080) << both;
    QTest::newRow("one wider than the screens' area")
        << 0LL << 0LL << 1921LL << 1080LL << both << minimum << design << both;
    QTest::newRow("one taller than the screens' area")
        << 0LL << 0LL << 1920LL << 1081LL << both << minimum << design << both;
    QTest::newRow("width of 100000")
        << 30LL << 40LL << 100030LL << 640LL << both << minimum << design << both;
    QTest::newRow("height of 100000")
        << 30LL << 40LL << 730LL << 100040LL << both << minimum << design << both;
    QTest::newRow("32-bit extremes")
        << Min << Min << Max << Max << both << minimum << design << both;
    QTest::newRow("32-bit extremes inverted")
        << Max << Max << Min << Min << both << minimum << design << both;
    // Only the extents matter, not where the edges lie: Max - (Max - 700) is 700 and (Min + 600) -
    // Min is 600.
    QTest::newRow("usable size at the 32-bit ends")
        << Max - 700 << Min << Max << Min + 600 << both << minimum << QSize(700, 600) << both;
    // The window's own extent stands, even beyond the screens.
    QTest::newRow("own extents") << 30LL << 40LL << 2030LL << 2040LL << none << minimum
                                 << QSize(2000, 2000) << none;
    QTest::newRow("own width, stored height kept")
        << 30LL << 40LL << 682LL << 640LL << Qt::Orientations(Qt::Vertical) << minimum
        << QSize(652, 600) << Qt::Orientations(Qt::Vertical);
    // The stored height is 40 - 640 = -600. The window's own width of 652 is given up along with
    // it, so the result is the design size with both directions marked as fitted.
    QTest::newRow("own width, stored height inverted")
        << 30LL << 640LL << 682LL << 40LL << Qt::Orientations(Qt::Vertical) << minimum << design
        << both;
}

void TestPersistence::restoredOuterSize()
{
    QFETCH(qint64, left);
    QFETCH(qint64, top);
    QFETCH(qint64, right);
    QFETCH(qint64, bottom);
    QFETCH(Qt::Orientations, stored);
    QFETCH(QSize, minimum);
    QFETCH(QSize, outer);
    QFETCH(Qt::Orientations, fitted);

    // The leading :: is needed, as the test function of the same name would otherwise hide the
    // free function. The screens' area and the design size are fixed here, so the rows do not
    // depend on the display.
    const RestoredSize size = ::restoredOuterSize({left, top, right, bottom}, stored,
                                                  {minimum, QSize(1920, 1080)}, QSize(660, 698));
    QCOMPARE(size.outer, outer);
    QCOMPARE(size.fitted, fitted);
}

void TestPersistence::unusableStoredSize_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QPoint>("topLeft"); // when not centred

    // The width is 100 - 300 = -200. Only the size is replaced; the saved corner 300, 40 is on a
    // screen and stays.
    QTest::newRow("inverted")
        << QByteArray("[MainForm]\nSaved=1\nLeft=300\nTop=40\nRight=100\nBottom=500\n") << false
        << QPoint(300, 40);
    QTest::newRow("empty") << QByteArray(
                                  "[MainForm]\nSaved=1\nLeft=30\nTop=40\nRight=30\nBottom=40\n")
                           << false << QPoint(30, 40);
    // Too short to reach the commands' buttons.
    QTest::newRow("too small")
        << QByteArray("[MainForm]\nSaved=1\nLeft=30\nTop=40\nRight=330\nBottom=240\n") << false
        << QPoint(30, 40);
    QTest::newRow("huge")
        << QByteArray("[MainForm]\nSaved=1\nLeft=30\nTop=40\nRight=100030\nBottom=100040\n")
        << false << QPoint(30, 40);
    // Both faults at once: the size falls back to the designed one and the corner to the origin.
    QTest::newRow("32-bit extremes, corner on no screen")
        << QByteArray("[MainForm]\nSaved=1\nLeft=-2147483648\nTop=-2147483648\n"
                      "Right=2147483647\nBottom=2147483647\n")
        << false << QPoint(0, 0);
    // Without a Saved key the position is ignored and the window centred, but the size from the
    // file is still examined and refused.
    QTest::newRow("huge, not saved")
        << QByteArray("[MainForm]\nLeft=30\nTop=40\nRight=100030\nBottom=100040\n") << true
        << QPoint();
}

// A hand-edited or damaged file: the window opens at its designed size and
// closing stores that size, not the damage.
void TestPersistence::unusableStoredSize()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, centred);
    QFETCH(QPoint, topLeft);

    writeFile(file);
    startForm();
    QTRY_COMPARE(form->frameGeometry().size(), QSize(660, 698));
    if (centred)
        QTRY_COMPARE(form->frameGeometry().center(), screenCentre());
    else
        QTRY_COMPARE(form->frameGeometry().topLeft(), topLeft);
    // Read from the window because in the centred row the position depends on the screen.
    const QRect frame = form->frameGeometry();
    form->close();
    form.reset();

    QVERIFY(boxes->boxes().isEmpty());
    QSettings stored = userSettings();
    stored.beginGroup(QStringLiteral("MainForm"));
    QCOMPARE(stored.value("Left").toString(), QString::number(frame.left()));
    QCOMPARE(stored.value("Top").toString(), QString::number(frame.top()));
    QCOMPARE(stored.value("Right").toString(), QString::number(frame.left() + 660));
    QCOMPARE(stored.value("Bottom").toString(), QString::number(frame.top() + 698));
}

void TestPersistence::unreadableValue_data()
{
    // The key to be overwritten with raw bytes. The number of bytes decides the message: four give
    // the wrong type, five a failure to obtain the data.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("formCreateStarted");

    // The general box adds no full stop: "'" sorts before ".".
    QTest::newRow("4 bytes for a line number")
        << "parms/BeaconAComPort" << QByteArray("\x01\x02\x03\x04", 4)
        << "Type de données incorrect pour 'BeaconAComPort'" << true;
    QTest::newRow("5 bytes for a line number")
        << "parms/BeaconAComPort" << QByteArray("abcde")
        << "Echec à l'obtention des données pour 'BeaconAComPort'" << true;
    // The saved-placement check fails: nothing of FormCreate runs.
    QTest::newRow("4 bytes for Saved") << "MainForm/Saved" << QByteArray("oui!")
                                       << "Type de données incorrect pour 'Saved'" << false;
}

void TestPersistence::unreadableValue()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(bool, formCreateStarted);
    {
        QSettings settings = userSettings();
        // Valid values that differ from the defaults 1 and 2, so that the checks at the end can
        // tell whether either was applied. The row's bytes are written last and, in the first two
        // rows, replace the 6. Leaving the block writes everything out before the form starts.
        settings.setValue(QStringLiteral("parms/BeaconAComPort"), 6);
        settings.setValue(QStringLiteral("parms/BeaconBComPort"), 5);
        settings.setValue(key, bytes);
    }

    startForm();

    // A single box, as start-up gives up at the first value it cannot read.
    QCOMPARE(boxes->boxes().size(), 1);
    const ModalCatcher::Box box = boxes->boxes().first();
    QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(box.title, ApplicationTitle);
    QCOMPARE(box.iconKind, int(QMessageBox::Critical));
    QCOMPARE(box.text, message);
    // The window opens all the same, without the steps after the failing one.
    QVERIFY(form->isVisible());
    // The title and originX() show how far start-up came: both are set when the port value fails,
    // and both keep their initial state when Saved fails.
    QCOMPARE(form->windowTitle(),
             formCreateStarted ? ApplicationTitle : QStringLiteral("MainForm"));
    QCOMPARE(form->originX(), formCreateStarted ? 30 : 0);
    // Not even the valid 5 stored for the second port is shown, since the steps after the failure
    // are skipped.
    QCOMPARE(edComA()->value(), 1);
    QCOMPARE(edComB()->value(), 2);
    QTRY_COMPARE(form->frameGeometry().center(), screenCentre());
}

void TestPersistence::refusedWrites()
{
    writeFile("[MainForm]\nBottom=440\nLeft=30\nMaximized=0\nRight=530\nSaved=1\nTop=40\n\n"
              "[parms]\nBeaconAComPort=3\nBeaconBComPort=4\n");
    // Kept to compare byte for byte at the end.
    const QByteArray before = fileContent();
    startForm();
    QCOMPARE(edComA()->value(), 3);
    // The port and the position both differ from the file now, so a write that got through, from
    // close() or from the destructor, would show in the final comparison.
    edComA()->setValue(5);
    form->move(60, 70);
    QTRY_COMPARE(form->frameGeometry().topLeft(), QPoint(60, 70));

    // Locked only after start-up, so that reading works as usual, and before the guard below
    // changes the user for file access. The guard covers both saving steps and ends before the
    // folder is unlocked.
    setFolderWritable(false);
    {
        // As an ordinary user: root would write through the folder's mode.
        FsUidGuard unprivileged;
        form->close();
        // A failed save does not keep the window open.
        QVERIFY(!form->isVisible());
        // One box for the whole placement, not one for each of its values: storing stops at the
        // first refusal, which is Maximized.
        QCOMPARE(boxes->boxes().size(), 1);
        const ModalCatcher::Box saveBox = boxes->boxes().first();
        QCOMPARE(saveBox.objectName, QStringLiteral("ErrorDialog"));
        QCOMPARE(saveBox.title, QStringLiteral("Erreur"));
        QCOMPARE(saveBox.iconKind, int(QMessageBox::Critical));
        QCOMPARE(saveBox.text,
                 QStringLiteral("Echec à la définition des données pour 'Maximized'"));

        // Storing the line numbers fails as well, in the general box.
        form.reset();
    }
    setFolderWritable(true);

    // The second box comes from the destructor, which still tries to store the port values after
    // the placement has failed.
    QCOMPARE(boxes->boxes().size(), 2);
    const ModalCatcher::Box destroyBox = boxes->boxes().last();
    QCOMPARE(destroyBox.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(destroyBox.title, ApplicationTitle);
    QCOMPARE(destroyBox.text,
             QStringLiteral("Echec à la définition des données pour 'BeaconAComPort'"));
    // The old file is intact, with 3 for the first port and not the edited 5.
    QCOMPARE(fileContent(), before);
}

// Creates the application object before any test function runs, which initTestCase() relies on.
// The moc output is included after it because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestPersistence)
#include "tst_persistence.moc"
