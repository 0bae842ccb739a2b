// SPDX-License-Identifier: MIT
// One reading through the window: published once to every part that follows
// it, and the field drawn once for it.
#include "app/mainform.h"
#include "field/TPaintBox.h"
#include "field/TShape.h"
#include "field/TTerrainPanel.h"
#include "field/TTrailOverlay.h"
#include "link/TPositionReader.h"
#include "positioning/TPositionLog.h"
#include "positioning/TTrail.h"
#include "positioning/readingfeed.h"
#include "session/session.h"
#include "session/sessionrecorder.h"
#include "support/beaconwindow.h"
#include "support/modalcatcher.h"
#include "support/settingsfolder.h"
#include "support/testenv.h"
#include "virtualbeacon.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    // Watches from outside, so the widget needs no subclass of its own. Qt removes the filter by
    // itself when the counter is destroyed before the widget.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only the paint event is counted, not the request for it: several calls of update() that
        // Qt merges into one paint count once.
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget, which paints as it would without the counter.
        return false;
    }
};

// Everything posted so far is delivered, the window's drawing included.
void settle()
{
    // A delivered event may post another, as an update posts its paint, so one pass is not enough.
    // A fixed number of passes also ends when timers keep the loop busy.
    for (int pass = 0; pass < 5; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The ends of readings a recorded session holds: its "timeout" and "stop" lines.
QList<QByteArray> recordedEnds(const QString &path)
{
    QFile file(path);
    // A word that no expected list holds, so an unreadable file fails the comparison and does not
    // pass for a session without an end.
    if (!file.open(QIODevice::ReadOnly))
        return {QByteArrayLiteral("unreadable")};
    QList<QByteArray> ends;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Keeps what follows the first space: "120 timeout" gives "timeout". Without a space
        // indexOf() gives -1, and mid(0) keeps the whole line.
        const QByteArray word = line.mid(line.indexOf(' ') + 1);
        if (word == "timeout" || word == "stop")
            ends.append(word);
    }
    return ends;
}

// Data lines of the position log: all but the header.
int logRows(const QString &path)
{
    QFile file(path);
    // No row expects -1, so a missing log is not taken for an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    int rows = 0;
    // Piece 0 is the header. The piece after the last line break is empty and not counted:
    // "header\nrow\n" splits into three pieces and gives 1.
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows += lines[i].isEmpty() ? 0 : 1;
    return rows;
}

} // namespace

class TestReadingFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void eachPartOnce_data();
    void eachPartOnce();
    void fieldDrawnOncePerReading();

private:
    TMainForm *form() const { return m_window->form(); }
    TReadingFeed *feed() const { return form()->findChild<TReadingFeed *>(); }

    QString m_home;
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    std::unique_ptr<BeaconWindow> m_window;
    ModalCatcher *boxes = nullptr;
};

void TestReadingFlow::initTestCase()
{
    m_home = useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
}

void TestReadingFlow::init()
{
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
    m_window = std::make_unique<BeaconWindow>(*m_beacons, m_home);
    // In place before the window starts, so a box shown while it starts or sweeps is caught too.
    boxes = new ModalCatcher(this);
    QVERIFY(m_window->writeSettings());
    QVERIFY(m_window->start());
    QVERIFY(m_window->openLinkAndSweep());
}

void TestReadingFlow::cleanup()
{
    // The window was built on the beacons, so it goes before them.
    m_window.reset();
    m_beacons.reset();
    delete boxes;
    boxes = nullptr;
}

void TestReadingFlow::eachPartOnce_data()
{
    QTest::addColumn<bool>("silentB");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<int>("logRows");
    QTest::addColumn<QByteArray>("recordedEnd");

    // A silent B still gives a log line, but no place for the target. A stopped reading gives no
    // log line at all and shows only as "stop" in the session.
    QTest::newRow("both replies") << false << false << true << 1 << QByteArray();
    QTest::newRow("B silent") << true << false << false << 1 << QByteArray("timeout");
    // B is silent here too, so that the reading is still waiting when the stop comes.
    QTest::newRow("stopped") << true << true << false << 0 << QByteArray("stop");
}

void TestReadingFlow::eachPartOnce()
{
    QFETCH(bool, silentB);
    QFETCH(bool, stop);
    QFETCH(bool, placed);
    QFETCH(int, logRows);
    QFETCH(QByteArray, recordedEnd);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("positions.csv"));
    const QString sessionPath = dir.filePath(QStringLiteral("reading.session"));
    auto *log = form()->findChild<TPositionLog *>(QStringLiteral("PositionLog"));
    QVERIFY(log);
    log->open(logPath);
    auto *recorder = form()->findChild<TSessionRecorder *>();
    QVERIFY(recorder);
    recorder->start(sessionPath, TSessionSettings{});
    const TTrail &trail = m_window->child<TTrailOverlay>(QStringLiteral("TrailOverlay"))->trail();
    auto *target = m_window->child<TShape>(QStringLiteral("shTarget"));

    if (silentB)
        m_beacons->b().setFault(beacons::Fault::NoAnswer);
    // Without a deadline only the stop can end the reading. In the other rows 300 ms is the wait
    // for a reply that does not come.
    form()->setReadingDeadlineMs(stop ? TPositionReader::NoDeadline : 300);
    auto *reader = form()->findChild<TPositionReader *>();
    QTimer stopper;
    if (stop) {
        // Once A has answered, the reading is stopped.
        connect(&stopper, &QTimer::timeout, reader, [&] {
            if (reader->reading() && m_beacons->a().requests() > 0)
                reader->requestStop();
        });
        stopper.start(10);
    }
    // Listens before the reading starts, so no publication can be missed.
    QSignalSpy published(feed(), &TReadingFeed::published);

    QVERIFY(m_window->readOnce());
    QTRY_VERIFY(!form()->reading());
    // Gives a second publication, if one were posted, the time to arrive before the count.
    settle();

    QCOMPARE(published.count(), 1);
    const auto placedReading = published.at(0).at(0).value<TPlacedReading>();
    // The stop is asked about first because the stopped row has B silent as well.
    QCOMPARE(placedReading.reading.end, stop      ? TReadingEnd::Stopped
                                        : silentB ? TReadingEnd::Deadline
                                                  : TReadingEnd::Replies);
    QCOMPARE(placedReading.pixels.has_value(), placed);
    QCOMPARE(target->isVisible(), placed);
    // The window is new for each row, so the trail can hold this reading alone.
    QCOMPARE(trail.size(), placed ? 1 : 0);
    QCOMPARE(target->toolTip().isEmpty(), !placed);
    // Both files are closed before they are read back, so that they are complete.
    log->close();
    recorder->stop();
    // The fetched column hides the function of the same name, hence the scope operator.
    QCOMPARE(::logRows(logPath), logRows);
    // An empty column stands for no end line at all, not for a line with an empty word.
    QCOMPARE(recordedEnds(sessionPath),
             recordedEnd.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{recordedEnd});
    QCOMPARE(boxes->boxes().size(), 0);
}

void TestReadingFlow::fieldDrawnOncePerReading()
{
    // A first reading shows the target; the next ones move it and its lines.
    QVERIFY(m_window->readOnce());
    // The paints of the target's first showing pass before the counters exist.
    settle();
    PaintCounter terrain(m_window->terrain());
    PaintCounter lines(m_window->child<TPaintBox>(QStringLiteral("PaintBox")));
    for (int reading = 1; reading <= 3; ++reading) {
        // The targets are (0.3, 0.4), (0.4, 0.5) and (0.5, 0.6): each reading has a new place to
        // draw.
        m_beacons->setTarget({0.2 + 0.1 * reading, 0.3 + 0.1 * reading});
        terrain.paints = 0;
        lines.paints = 0;
        QVERIFY(m_window->readOnce());
        settle();
        // None would mean a field left stale, two a field drawn again for each part that changed.
        QCOMPARE(terrain.paints, 1);
        QCOMPARE(lines.paints, 1);
    }
}

// The window's widgets need a full application object, which the guiless variant would not make.
QTEST_MAIN(TestReadingFlow)
#include "tst_readingflow.moc"
