// SPDX-License-Identifier: MIT
// The automatic reading's period: the setting and its bounds, the achieved
// rate over a sliding window, and through the real window the commands'
// menu, the reading timer, the reading's deadline and the rate on the field.
#include "app/mainform.h"
#include "base/errors.h"
#include "base/protocol.h"
#include "console/qvConsole.h"
#include "field/TReadRateOverlay.h"
#include "field/TShape.h"
#include "link/TPositionReader.h"
#include "link/readingpace.h"
#include "positioning/readingfeed.h"
#include "settings/RzRegIniFile.h"
#include "settings/readperiodsetting.h"
#include "support/beaconwindow.h"
#include "support/fsuid.h"
#include "support/menudriver.h"
#include "support/modalcatcher.h"
#include "support/settingsfolder.h"
#include "support/testenv.h"
#include "virtualbeacon.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

using Moments = QList<qint64>;
using OptionalRate = std::optional<double>;
Q_DECLARE_METATYPE(OptionalRate)

namespace {

const QString PeriodItem = QStringLiteral("Période de lecture…");
const QString AutoStartButton = QStringLiteral("RzButton5");
const QString AutoStopButton = QStringLiteral("RzButton6");
const QRegularExpression RateText(QStringLiteral("^\\d+,\\d lectures/s$"));

// Whole milliseconds on a regular beat: `count` readings `stepMs` apart
// from `firstMs`.
Moments beat(qint64 firstMs, qint64 stepMs, int count)
{
    Moments moments;
    for (int i = 0; i < count; ++i)
        moments.append(firstMs + i * stepMs);
    return moments;
}

} // namespace

class TestPeriod : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // The setting, over a real settings file.
    void storedPeriod_data();
    void storedPeriod();
    void newPeriod_data();
    void newPeriod();

    // The pace of reading, without a window.
    void deadlineUnderThePeriod_data();
    void deadlineUnderThePeriod();
    void rateOverTheWindow_data();
    void rateOverTheWindow();
    void rateStartsAgainOnAnotherClock();
    void rateText_data();
    void rateText();

    // Through the real window.
    void periodFromTheMenu_data();
    void periodFromTheMenu();
    void unreadablePeriod();
    void deadlineFollowsThePeriod();
    void silentBeaconsLoseNoTick_data();
    void silentBeaconsLoseNoTick();
    void periodChangedWhileReading();
    void periodRefusedWrite();
    void rateOnTheField_data();
    void rateOnTheField();

private:
    QString settingsFile() const { return m_window->settingsFile(); }
    void writeSettings(const QByteArray &extra = {}) { QVERIFY(m_window->writeSettings(extra)); }
    void startForm() { QVERIFY(m_window->start()); }
    TMainForm *form() const { return m_window->form(); }

    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        return m_window->child<T>(name);
    }
    QTimer *timerRead() const { return child<QTimer>(QStringLiteral("TimerRead")); }
    QGroupBox *commands() const { return child<QGroupBox>(QStringLiteral("RzGroupBox2")); }
    TReadRateOverlay *rateOverlay() const
    {
        return child<TReadRateOverlay>(QStringLiteral("ReadRateOverlay"));
    }
    QInputDialog *periodDialog() const
    {
        return form()->findChild<QInputDialog *>(QStringLiteral("ReadPeriodDialog"));
    }

    // Right-clicks `target` at `at` and picks the period's item; the dialog
    // it opened, or nothing.
    QInputDialog *openPeriodDialog(QWidget *target, QPoint at);
    QInputDialog *openPeriodDialog() { return openPeriodDialog(commands(), {100, 12}); }
    bool choosePeriod(int ms);
    bool press(const QString &name) { return m_window->press(name); }
    bool openLinkAndSweep() { return m_window->openLinkAndSweep(); }
    bool readOnce() { return m_window->readOnce(); }
    QString lastConsoleLine() const;

    QString m_home;
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    std::unique_ptr<BeaconWindow> m_window;
    ModalCatcher *boxes = nullptr;
};

void TestPeriod::initTestCase()
{
    m_home = useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
}

void TestPeriod::init()
{
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
    m_window = std::make_unique<BeaconWindow>(*m_beacons, m_home);
    boxes = new ModalCatcher(this);
    writeSettings();
}

void TestPeriod::cleanup()
{
    m_window.reset();
    delete boxes;
    boxes = nullptr;
    m_beacons.reset();
}

QInputDialog *TestPeriod::openPeriodDialog(QWidget *target, QPoint at)
{
    if (!pickFromContextMenu(target, at, PeriodItem).contains(PeriodItem))
        return nullptr;
    // Opened, not run: the menu's click has returned with the dialog up.
    QInputDialog *dialog = periodDialog();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

bool TestPeriod::choosePeriod(int ms)
{
    QInputDialog *dialog = openPeriodDialog();
    if (!dialog)
        return false;
    dialog->setIntValue(ms);
    dialog->accept();
    return true;
}

QString TestPeriod::lastConsoleLine() const
{
    const QStringList lines = child<TqvConsole>(QStringLiteral("qvConsole"))->lines();
    return lines.isEmpty() ? QString() : lines.constLast();
}

// ------------------------------------------------------------ the setting

void TestPeriod::storedPeriod_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("used");
    QTest::addColumn<QString>("error");

    QTest::newRow("never set") << QByteArray() << 2000 << QString();
    QTest::newRow("250 ms") << QByteArray("PeriodMs=250\n") << 250 << QString();
    QTest::newRow("the lower bound") << QByteArray("PeriodMs=50\n") << 50 << QString();
    QTest::newRow("the upper bound") << QByteArray("PeriodMs=10000\n") << 10000 << QString();
    QTest::newRow("below the range") << QByteArray("PeriodMs=49\n") << 50 << QString();
    QTest::newRow("negative") << QByteArray("PeriodMs=-300\n") << 50 << QString();
    QTest::newRow("above the range") << QByteArray("PeriodMs=10001\n") << 10000 << QString();
    QTest::newRow("largest integer") << QByteArray("PeriodMs=2147483647\n") << 10000 << QString();
    QTest::newRow("hexadecimal") << QByteArray("PeriodMs=$1F4\n") << 500 << QString();
    QTest::newRow("not a number") << QByteArray("PeriodMs=vite\n") << 2000 << QString();
    QTest::newRow("a decimal") << QByteArray("PeriodMs=100.5\n") << 2000 << QString();
    QTest::newRow("of another type") << QByteArray("PeriodMs=@ByteArray(abcdefgh)\n") << 2000
                                     << "Echec à l'obtention des données pour 'PeriodMs'";
}

void TestPeriod::storedPeriod()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, used);
    QFETCH(QString, error);

    writeSettings("[Lecture]\n" + stored);
    TRzRegIniFile store;
    TReadPeriodSetting period(store);
    if (error.isEmpty()) {
        QCOMPARE(period.ms(), used);
    } else {
        try {
            period.ms();
            QFAIL("read");
        } catch (const EStoreError &e) {
            QCOMPARE(e.message(), error);
        }
    }
    // Read once: what the file says later reaches the next start only, and
    // an unreadable value is reported once.
    writeSettings("[Lecture]\nPeriodMs=777\n");
    QCOMPARE(period.ms(), used);
    QCOMPARE(TReadPeriodSetting(store).ms(), 777);
}

void TestPeriod::newPeriod_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("kept");

    QTest::newRow("within") << 120 << 120;
    QTest::newRow("below") << 10 << 50;
    QTest::newRow("above") << 60000 << 10000;
}

void TestPeriod::newPeriod()
{
    QFETCH(int, chosen);
    QFETCH(int, kept);

    writeSettings("[Terrain]\nShowTrail=1\n");
    TRzRegIniFile store;
    TReadPeriodSetting period(store);
    QCOMPARE(period.ms(), 2000);
    period.setMs(chosen);
    QCOMPARE(period.ms(), kept);

    QSettings file(settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Lecture/PeriodMs")).toString(), QString::number(kept));
    QCOMPARE(file.value(QStringLiteral("Terrain/ShowTrail")).toString(), QStringLiteral("1"));
    QCOMPARE(TReadPeriodSetting(store).ms(), kept);
}

// ------------------------------------------------------------ the pace

void TestPeriod::deadlineUnderThePeriod_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("deadline");
    QTest::addColumn<int>("batch");

    // A tenth of the period short of it, at least 5 ms, at most two seconds.
    // The console's lines of a wait under a tenth of a second come with the
    // display step (half way to the next tick at the latest); longer ones as
    // they come, a frame apart.
    QTest::newRow("below the range, 5 ms short") << 30 << 25 << 27;
    QTest::newRow("shortest period") << 50 << 45 << 47;
    QTest::newRow("a tenth short") << 100 << 90 << 95;
    QTest::newRow("a tenth rounded down") << 255 << 230 << 16;
    QTest::newRow("just under two seconds") << 1999 << 1800 << 16;
    QTest::newRow("the classic period") << 2000 << protocol::ReadingDeadlineMs << 16;
    QTest::newRow("just over two seconds") << 2001 << 1801 << 16;
    QTest::newRow("a tenth short of it past two seconds")
        << 2300 << protocol::ReadingDeadlineMs << 16;
    QTest::newRow("longest period") << 10000 << protocol::ReadingDeadlineMs << 16;
}

void TestPeriod::deadlineUnderThePeriod()
{
    QFETCH(int, period);
    QFETCH(int, deadline);
    QFETCH(int, batch);
    QCOMPARE(readingDeadlineMs(period), deadline);
    QCOMPARE(trafficBatchDelayMs(period, 16), batch);
}

void TestPeriod::rateOverTheWindow_data()
{
    QTest::addColumn<Moments>("ended");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<OptionalRate>("rate");

    QTest::newRow("no reading yet") << Moments() << qint64(0) << OptionalRate();
    QTest::newRow("one reading") << Moments{1000} << qint64(1000) << OptionalRate();
    QTest::newRow("two readings") << Moments{1000, 1100} << qint64(1100) << OptionalRate(10.0);
    QTest::newRow("every 50 ms for 10 s")
        << beat(0, 50, 201) << qint64(10000) << OptionalRate(20.0);
    // Only the last three seconds count: a slow start is forgotten.
    QTest::newRow("slow, then every 100 ms")
        << beat(0, 1000, 5) + beat(4100, 100, 50) << qint64(9000) << OptionalRate(10.0);
    // A lost tick between two readings shows as a slower rate at once.
    QTest::newRow("a tick lost") << beat(0, 50, 41) << qint64(2100)
                                 << OptionalRate(40.0 * 1000.0 / 2100.0);
    QTest::newRow("readings stopped") << beat(0, 50, 41) << qint64(6000) << OptionalRate(0.0);
    QTest::newRow("two in one millisecond")
        << Moments{500, 500} << qint64(500) << OptionalRate(1000.0);
}

void TestPeriod::rateOverTheWindow()
{
    QFETCH(Moments, ended);
    QFETCH(qint64, now);
    QFETCH(OptionalRate, rate);

    TReadingRate pace;
    // What the last automatic reading left is forgotten.
    pace.readingEnded(TReadingClock{}, -5000);
    pace.readingEnded(TReadingClock{}, -4990);
    pace.reset();
    for (qint64 at : std::as_const(ended))
        pace.readingEnded(TReadingClock{}, at);
    const OptionalRate measured = pace.perSecond(now);
    QCOMPARE(measured.has_value(), rate.has_value());
    if (rate)
        QVERIFY2(qAbs(*measured - *rate) < 1e-9, qPrintable(QString::number(*measured)));
}

void TestPeriod::rateStartsAgainOnAnotherClock()
{
    TReadingRate pace;
    const TReadingClock before = TReadingClock::live();
    pace.readingEnded(before, 1000);
    pace.readingEnded(before, 1100);
    QVERIFY(pace.perSecond(1100));
    // The link opened again: one reading of the new clock is no rate yet.
    const TReadingClock after = TReadingClock::live();
    pace.readingEnded(after, 1150);
    QCOMPARE(pace.perSecond(1150), OptionalRate());
    pace.readingEnded(after, 1250);
    QCOMPARE(pace.perSecond(1250), OptionalRate(10.0));
}

void TestPeriod::rateText_data()
{
    QTest::addColumn<double>("perSecond");
    QTest::addColumn<QString>("text");

    QTest::newRow("one decimal") << 12.34 << "12,3 lectures/s";
    QTest::newRow("rounded up") << 19.96 << "20,0 lectures/s";
    QTest::newRow("whole") << 20.0 << "20,0 lectures/s";
    QTest::newRow("none") << 0.0 << "0,0 lectures/s";
}

void TestPeriod::rateText()
{
    QFETCH(double, perSecond);
    QFETCH(QString, text);
    QCOMPARE(readingRateText(perSecond), text);
}

// ------------------------------------------------------------ the window

void TestPeriod::periodFromTheMenu_data()
{
    QTest::addColumn<QString>("under");
    QTest::addColumn<QPoint>("at");

    QTest::newRow("the group") << QStringLiteral("RzGroupBox2") << QPoint(100, 12);
    QTest::newRow("a title") << QStringLiteral("RzLabel3") << QPoint(20, 10);
    QTest::newRow("a light") << QStringLiteral("ledAutoRead") << QPoint(4, 4);
    QTest::newRow("a disabled button") << AutoStartButton << QPoint(20, 12);
}

void TestPeriod::periodFromTheMenu()
{
    QFETCH(QString, under);
    QFETCH(QPoint, at);

    startForm();
    QCOMPARE(timerRead()->interval(), 2000);
    QWidget *field = child(QStringLiteral("pnlTerrain"));
    const QImage before = field->grab().toImage();
    QWidget *target = child(under);

    QInputDialog *dialog = openPeriodDialog(target, at);
    QVERIFY(dialog);
    QCOMPARE(pickFromContextMenu(target, at), QStringList{PeriodItem});
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Démonstration balises laser"));
    QCOMPARE(dialog->labelText(), QStringLiteral("Période de la lecture automatique (ms) :"));
    QCOMPARE(dialog->intValue(), 2000);
    QCOMPARE(dialog->intMinimum(), 50);
    QCOMPARE(dialog->intMaximum(), 10000);

    // Cancelled: nothing changes, on screen either.
    dialog->setIntValue(300);
    dialog->reject();
    QTRY_COMPARE(periodDialog(), nullptr);
    QCOMPARE(timerRead()->interval(), 2000);
    QVERIFY(!QSettings(settingsFile(), QSettings::IniFormat)
                 .contains(QStringLiteral("Lecture/PeriodMs")));
    QCOMPARE(field->grab().toImage(), before);

    // Confirmed: the timer follows at once and the settings keep it.
    dialog = openPeriodDialog(target, at);
    QVERIFY(dialog);
    dialog->setIntValue(300);
    dialog->accept();
    QCOMPARE(timerRead()->interval(), 300);
    QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat)
                 .value(QStringLiteral("Lecture/PeriodMs"))
                 .toString(),
             QStringLiteral("300"));

    // The next start reads it.
    m_window->close();
    startForm();
    QCOMPARE(timerRead()->interval(), 300);
    dialog = openPeriodDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->intValue(), 300);
    dialog->reject();
    QCOMPARE(boxes->boxes().size(), 0);
}

void TestPeriod::unreadablePeriod()
{
    writeSettings("[Lecture]\nPeriodMs=@ByteArray(abcdefgh)\n");
    startForm();
    QTRY_COMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().first().objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(boxes->boxes().first().text,
             QStringLiteral("Echec à l'obtention des données pour 'PeriodMs'"));
    QCOMPARE(timerRead()->interval(), 2000);

    // Once: the default stands for it from then on.
    QInputDialog *dialog = openPeriodDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->intValue(), 2000);
    dialog->setIntValue(400);
    dialog->accept();
    QCOMPARE(timerRead()->interval(), 400);
    QCoreApplication::processEvents();
    QCOMPARE(boxes->boxes().size(), 1);
}

void TestPeriod::deadlineFollowsThePeriod()
{
    startForm();
    QVERIFY(openLinkAndSweep());
    // Replies that come well after a short period and well before two seconds.
    m_beacons->a().setReplyDelay(400);
    m_beacons->b().setReplyDelay(400);
    auto *target = child<TShape>(QStringLiteral("shTarget"));

    QVERIFY(choosePeriod(100));
    const qsizetype sentA = m_beacons->a().sent().size();
    const qsizetype sentB = m_beacons->b().sent().size();
    QVERIFY(readOnce());
    QCOMPARE(lastConsoleLine(), QString::fromLatin1(protocol::TimeoutLine));
    QVERIFY(!target->isVisible());

    // The replies the short wait missed have come, and are set aside by the
    // next reading; until they come, what the beacons send could be theirs.
    QTRY_VERIFY(m_beacons->a().sent().size() > sentA && m_beacons->b().sent().size() > sentB);
    QVERIFY(choosePeriod(2000));
    QVERIFY(readOnce());
    QVERIFY(target->isVisible());
    QVERIFY(lastConsoleLine() != QString::fromLatin1(protocol::TimeoutLine));
}

void TestPeriod::silentBeaconsLoseNoTick_data()
{
    QTest::addColumn<int>("period");

    // Periods whose margin (20 and 50 ms) outlasts a busy machine's hiccups.
    QTest::newRow("200 ms") << 200;
    QTest::newRow("500 ms") << 500;
}

void TestPeriod::silentBeaconsLoseNoTick()
{
    QFETCH(int, period);

    writeSettings("[Lecture]\nPeriodMs=" + QByteArray::number(period) + "\n");
    startForm();
    QVERIFY(openLinkAndSweep());
    m_beacons->setFault(beacons::Fault::NoAnswer);
    auto *reader = form()->findChild<TPositionReader *>();
    QVERIFY(reader);
    QSignalSpy ticks(timerRead(), &QTimer::timeout);
    QSignalSpy started(reader, &TPositionReader::readingStarted);

    // The first reading at once, then one at every tick: each wait is over
    // before the next tick is due.
    QVERIFY(press(AutoStartButton));
    constexpr int Ticks = 5;
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= Ticks, 30 * period + 5000);
    QCOMPARE(started.size(), ticks.size() + 1);
    QVERIFY(press(AutoStopButton));
    QCOMPARE(boxes->boxes().size(), 0);
}

void TestPeriod::periodChangedWhileReading()
{
    writeSettings("[Lecture]\nPeriodMs=10000\n");
    startForm();
    QVERIFY(openLinkAndSweep());
    QVERIFY(press(AutoStartButton));
    // The first reading at once, then one every ten seconds.
    QCOMPARE(m_beacons->a().requests(), 1);
    QVERIFY(timerRead()->remainingTime() > 1000);

    // From the next tick, one new period after the choice.
    QVERIFY(choosePeriod(100));
    QCOMPARE(timerRead()->interval(), 100);
    QVERIFY(timerRead()->isActive());
    QVERIFY(timerRead()->remainingTime() <= 100);
    QTRY_VERIFY(m_beacons->a().requests() >= 4);
    QVERIFY(form()->autoRead());
    QVERIFY(press(AutoStopButton));
    QVERIFY(!timerRead()->isActive());
    QCOMPARE(boxes->boxes().size(), 0);
}

void TestPeriod::periodRefusedWrite()
{
    startForm();
    QFile stored(settingsFile());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();

    QInputDialog *dialog = openPeriodDialog();
    QVERIFY(dialog);
    dialog->setIntValue(150);
    const QString folder = QFileInfo(settingsFile()).absolutePath();
    QVERIFY(setSettingsFolderWritable(m_home, folder, false));
    {
        // As an ordinary user: root would write through the folder's mode.
        FsUidGuard unprivileged;
        dialog->accept();
        QTRY_COMPARE(boxes->boxes().size(), 1);
    }
    QVERIFY(setSettingsFolderWritable(m_home, folder, true));
    QCOMPARE(boxes->boxes().first().objectName, QStringLiteral("GeneralErrorBox"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), before);
    stored.close();

    // In force for this run all the same.
    QCOMPARE(timerRead()->interval(), 150);
    dialog = openPeriodDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->intValue(), 150);
    dialog->reject();

    // Not kept: the next start has the classic period.
    m_window->close();
    startForm();
    QCOMPARE(timerRead()->interval(), 2000);
    QCOMPARE(boxes->boxes().size(), 1);
}

void TestPeriod::rateOnTheField_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("shown");

    QTest::newRow("shortest period") << 50 << true;
    QTest::newRow("just under a second") << 999 << true;
    QTest::newRow("once a second") << 1000 << false;
}

void TestPeriod::rateOnTheField()
{
    QFETCH(int, period);
    QFETCH(bool, shown);

    writeSettings("[Lecture]\nPeriodMs=" + QByteArray::number(period) + "\n");
    startForm();
    QVERIFY(openLinkAndSweep());
    TReadRateOverlay *overlay = rateOverlay();
    QVERIFY(!overlay->isVisible());

    // Seen as every reading is published, after the rate has followed it.
    QVector<bool> visibleAtEnd;
    QStringList textAtEnd;
    auto *feed = form()->findChild<TReadingFeed *>();
    QVERIFY(feed);
    const QObject watching;
    connect(feed, &TReadingFeed::published, &watching, [&] {
        visibleAtEnd.append(overlay->isVisible());
        textAtEnd.append(overlay->text());
    });

    QVERIFY(press(AutoStartButton));
    QCOMPARE(visibleAtEnd.size(), 1);
    constexpr int Readings = 3;
    QTRY_VERIFY_WITH_TIMEOUT(visibleAtEnd.size() >= Readings, 10000);
    // A rate needs two readings: it shows from the second one on.
    const QVector<bool> expected{false, shown, shown};
    QCOMPARE(visibleAtEnd.mid(0, Readings), expected);
    if (shown) {
        QVERIFY2(RateText.match(textAtEnd.at(1)).hasMatch(), qPrintable(textAtEnd.at(1)));
        QVERIFY2(RateText.match(overlay->text()).hasMatch(), qPrintable(overlay->text()));
        // Centred on the top edge, clear of both beacons' markers.
        const QRect box = overlay->textBox().translated(overlay->pos());
        QVERIFY(box.left() > child(QStringLiteral("shBeaconA"))->geometry().right());
        QVERIFY(box.right() < child(QStringLiteral("shBeaconB"))->geometry().left());
        QVERIFY(box.top() < child(QStringLiteral("shBeaconA"))->geometry().bottom());
    }

    QVERIFY(press(AutoStopButton));
    QVERIFY(!overlay->isVisible());
    QCOMPARE(boxes->boxes().size(), 0);
}

QTEST_MAIN(TestPeriod)
#include "tst_period.moc"
