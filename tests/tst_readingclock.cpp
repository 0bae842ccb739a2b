// SPDX-License-Identifier: MIT
// Every reading's clock: runs of readings of a still target on the live
// link's clock and on sessions' clocks, one after another as the window
// publishes them, through the tracker, the plots' history and the stream
// (real datagrams on the loopback). Each run's moments are counted on its
// own clock, from wherever that clock stands: a window open for ten
// minutes, a recording from its start.
#include "positioning/readingfeed.h"
#include "positioning/tableposes.h"
#include "series/plotseries.h"
#include "tracking/positionstream.h"
#include "tracking/trackingstage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <cmath>

namespace {

constexpr int BaselineMm = 3000;
constexpr qint64 TenthsPerSecond = 10000;
constexpr qint64 PeriodTenths = 500;
constexpr int ReadingsPerRun = 20;
// Each beacon's reply, from the request.
constexpr double ReplyMsA = 10.0;
constexpr double ReplyMsB = 35.0;
// Where the target stands in each run: 378 mm apart.
const QPointF Here(1500.0, 1000.0);
const QPointF There(1200.0, 1230.0);
// The wall clock when the live readings end: the live clock's moment 0.
constexpr qint64 LiveWallMs = 1766000000000;
// The sessions were recorded a year before.
const QDateTime RecordedAt =
    QDateTime::fromString(QStringLiteral("2024-12-16T18:40:00.123"), Qt::ISODateWithMs);

class NominalTable : public TTableSource
{
public:
    std::optional<TTablePoses> calibratedPoses() override { return std::nullopt; }
    int distanceMm() override { return BaselineMm; }
};

// One run of readings: on a clock of its kind, a new one for each run, the
// first starting `fromS` seconds from the clock's moment 0.
struct Run
{
    TReadingClock::Kind kind = TReadingClock::Kind::Live;
    double fromS = 0.0;
    QPointF targetMm;
};

Run live(double fromS, QPointF target)
{
    return {TReadingClock::Kind::Live, fromS, target};
}

Run played(double fromS, QPointF target)
{
    return {TReadingClock::Kind::Session, fromS, target};
}

quint8 angleByte(BeaconSide side, const TBeaconPose &pose, QPointF target)
{
    return quint8(std::lround(*bearingSteps(side, pose, target) + pose.offsetSteps));
}

TReading readingOf(const TReadingClock &clock, qint64 startedTenths, QPointF target)
{
    const TTablePoses poses = nominalPoses(BaselineMm);
    TReading reading;
    reading.clock = clock;
    reading.played = clock.kind == TReadingClock::Kind::Session;
    reading.angleA = angleByte(BeaconSide::A, poses.a, target);
    reading.angleB = angleByte(BeaconSide::B, poses.b, target);
    reading.replyMsA = ReplyMsA;
    reading.replyMsB = ReplyMsB;
    reading.startedTenths = startedTenths;
    reading.endedTenths = startedTenths + qint64(ReplyMsB * 10.0) + 2;
    return reading;
}

} // namespace

using Runs = QList<Run>;
Q_DECLARE_METATYPE(Runs)

class TestReadingClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachClockItsOwnTimeLine_data();
    void eachClockItsOwnTimeLine();
};

void TestReadingClock::eachClockItsOwnTimeLine_data()
{
    QTest::addColumn<Runs>("runs");

    QTest::newRow("played after live") << Runs{live(600, Here), played(0, There)};
    // A recording whose readings came late in it, played just after the
    // window opened.
    QTest::newRow("live after played, the live clock behind")
        << Runs{played(30, Here), live(5, There)};
    QTest::newRow("live after played, the live clock ahead")
        << Runs{played(0, Here), live(92, There)};
    QTest::newRow("live, played, live again")
        << Runs{live(600, Here), played(0, There), live(700, Here)};
    QTest::newRow("one session played twice") << Runs{played(0, Here), played(0, There)};
}

void TestReadingClock::eachClockItsOwnTimeLine()
{
    QFETCH(Runs, runs);

    NominalTable table;
    TReadingFeed feed(table);
    feed.setFieldGeometry(TFieldGeometry{400.0f, QPoint(20, 20)});
    TTrackingStage stage(feed, table);
    stage.setEnabled(true);
    TPlotHistory history;
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    TPositionStream stream;
    stream.setDestination(QStringLiteral("127.0.0.1"), receiver.localPort());
    QList<TTrackedReading> tracked;
    connect(&stage, &TTrackingStage::tracked, this, [&](const TTrackedReading &reading) {
        tracked << reading;
        history.add(reading);
        const TReading &taken = reading.placed.reading;
        const qint64 endedWallMs =
            taken.clock.kind == TReadingClock::Kind::Live ? LiveWallMs + taken.endedTenths / 10 : 0;
        stream.send(reading, endedWallMs);
    });

    for (const Run &run : std::as_const(runs)) {
        const QString where = QStringLiteral("run from %1 s").arg(run.fromS);
        const bool session = run.kind == TReadingClock::Kind::Session;
        const TReadingClock clock =
            session ? TReadingClock::session(RecordedAt) : TReadingClock::live();
        const qint64 fromTenths = qint64(run.fromS * TenthsPerSecond);
        tracked.clear();
        for (int i = 0; i < ReadingsPerRun; ++i)
            feed.publish(readingOf(clock, fromTenths + i * PeriodTenths, run.targetMm));
        QCOMPARE(tracked.size(), ReadingsPerRun);

        // The tracker follows this run on its own moments, and finds its
        // target.
        for (const TTrackedReading &reading : std::as_const(tracked)) {
            QVERIFY2(reading.step.estimate, qPrintable(where));
            const qint64 at = reading.step.estimate->atTenths;
            QVERIFY2(at >= fromTenths && at <= reading.placed.reading.endedTenths,
                     qPrintable(where + QStringLiteral(": estimate at %1").arg(at)));
        }
        const QPointF off = tracked.last().step.estimate->positionMm - run.targetMm;
        QVERIFY2(
            std::hypot(off.x(), off.y()) < 15.0,
            qPrintable(where + QStringLiteral(": %1 mm off").arg(std::hypot(off.x(), off.y()))));

        // The plots keep this run alone, its readings 50 ms apart.
        QCOMPARE(history.size(), std::size_t(ReadingsPerRun));
        QVERIFY(!history.at(0).sincePreviousMs);
        for (std::size_t i = 1; i < history.size(); ++i)
            QVERIFY2(std::abs(*history.at(i).sincePreviousMs - 50.0) < 1e-6,
                     qPrintable(where + QStringLiteral(": %1 ms between readings")
                                            .arg(*history.at(i).sincePreviousMs)));

        // The stream counts from 1 again, and stamps each position with the
        // wall-clock moment it was true: played, the recorded one.
        qint64 previousMs = 0;
        for (int i = 0; i < ReadingsPerRun; ++i) {
            QTRY_VERIFY(receiver.hasPendingDatagrams());
            const QJsonObject object =
                QJsonDocument::fromJson(receiver.receiveDatagram().data()).object();
            QCOMPARE(object.value(QLatin1String("seq")).toInteger(), i + 1);
            const qint64 timestampMs =
                std::llround(object.value(QLatin1String("timestamp")).toDouble() * 1000.0);
            const TReading &taken = tracked[i].placed.reading;
            const qint64 originMs = session ? RecordedAt.toMSecsSinceEpoch() : LiveWallMs;
            QVERIFY2(timestampMs >= originMs + taken.startedTenths / 10 &&
                         timestampMs <= originMs + taken.endedTenths / 10,
                     qPrintable(where + QStringLiteral(": reading %1 stamped %2 ms from the "
                                                       "clock's start")
                                            .arg(i)
                                            .arg(timestampMs - originMs)));
            QVERIFY(timestampMs > previousMs);
            previousMs = timestampMs;
        }
    }
}

QTEST_GUILESS_MAIN(TestReadingClock)

#include "tst_readingclock.moc"
