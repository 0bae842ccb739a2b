// SPDX-License-Identifier: MIT
// A moving target followed against the truth: the virtual beacons drive it
// along a path, lag their angles and write where it truly was; this program
// reads them every 50 ms through the reader, the feed, the tracker and the
// stream (no window), and compares the raw and the filtered positions with
// the truth at the moment each describes. Also the stream: datagrams a
// second on loopback, how many were lost, and the time from a reading's end
// to its datagram sent.

#include "base/beaconposes.h"
#include "base/protocol.h"
#include "benchsupport.h"
#include "benchwindow.h"
#include "link/TApdComPort.h"
#include "link/TBeaconLine.h"
#include "link/TBeaconLink.h"
#include "link/TPositionReader.h"
#include "positioning/readingfeed.h"
#include "positioning/tableposes.h"
#include "tracking/positionstream.h"
#include "tracking/streamrecord.h"
#include "tracking/trackingstage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

using benchwindow::BeaconProcess;

namespace {

// Time between two timer ticks in ms, so at most 20 readings a second. The stream's target of 19
// datagrams a second in main() is set against this ceiling.
constexpr int PeriodMs = 50;
// Shared by NominalTable, which the feed and the stage read, and by expectedSteps(), so the angles
// expected from the truth rest on the same distance as the tracked positions.
constexpr int DistanceMm = 3000;
// Both lags are used three times in run(): given to the virtual beacons, given to the stage's
// settings, and taken off the reply times when outliers are counted. They have to agree, or the
// errors would measure a wrong lag as well as the filter.
constexpr double LagMsA = 10.0;
constexpr double LagMsB = 25.0;
// The replies come 25 ms apart.
constexpr int DelayMsA = 10;
constexpr int DelayMsB = 35;
constexpr double NoiseDeg = 0.1;
// The filter settles before its errors count.
constexpr double SettleSeconds = 2.0;

// Drops each line, so the link and the reader have the log they require without the cost of
// keeping one.
class SilentLog : public TTrafficLog
{
public:
    void addLine(const QString &, const QVariantList &) override {}
};

// A table without calibrated poses, at the distance from which expectedSteps() builds its nominal
// poses.
class NominalTable : public TTableSource
{
public:
    std::optional<TTablePoses> calibratedPoses() override { return std::nullopt; }
    int distanceMm() override { return DistanceMm; }
};

// One line of the truth file. Its time is compared with wall clock times in ms since the epoch, so
// both must be on that scale.
struct TruthSample
{
    double ms;
    QPointF mm;
};

// Samples keep the file's order, and truthAt() needs them ascending in time because it searches by
// halves. A line without exactly three fields is skipped. A file that cannot be opened throws,
// while one holding only its header gives an empty list, which run() refuses.
std::vector<TruthSample> readTruth(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BenchFailure("no truth file at " + path.toStdString());
    std::vector<TruthSample> samples;
    file.readLine(); // the header
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(',');
        if (fields.size() == 3)
            samples.push_back({fields[0].toDouble(), {fields[1].toDouble(), fields[2].toDouble()}});
    }
    return samples;
}

// The true position at `ms`, between the two samples around it.
std::optional<QPointF> truthAt(const std::vector<TruthSample> &truth, double ms)
{
    // Finds the first sample at or after `ms`. Times up to and including the first sample, or past
    // the last, have no sample on one side and give no position, so callers leave that reading out
    // of the comparison.
    const auto after = std::lower_bound(truth.begin(), truth.end(), ms,
                                        [](const TruthSample &s, double t) { return s.ms < t; });
    if (after == truth.begin() || after == truth.end())
        return std::nullopt;
    const TruthSample &before = *(after - 1);
    // A jump happens between two samples: no blend across it.
    if (after->ms - before.ms <= 0)
        return before.mm;
    // The share of the way from one sample to the next: with samples at 1000 and 1010 ms, a time
    // of 1004 gives 0.4, and the position lies 40 % along the line between them.
    const double f = (ms - before.ms) / (after->ms - before.ms);
    return before.mm + (after->mm - before.mm) * f;
}

// Nearest rank, on a copy so that the caller's order stays: of 10 values, p = 0.95 gives ceil(9.5)
// - 1 = 9, the largest, and p = 0.5 gives index 4. No values give NAN, which fails any `<=` target
// in main().
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(std::ceil(p * values.size())) - 1);
    return values[index];
}

// The values are distances, so their squares weigh large misses more: 3 and 4 give sqrt(25 / 2),
// about 3.5. As in percentile(), no values give NAN and so a missed target.
double rms(const std::vector<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v * v;
    return values.empty() ? NAN : std::sqrt(sum / values.size());
}

// `outliers` is a fraction, 0.03 for 3 %, which is passed to the beacons and also selects the
// rejection target. `jumps` has the run judged by its recovery times instead of its filtered
// errors.
struct Scenario
{
    const char *name;
    QStringList beaconArgs;
    double outliers = 0.0;
    bool jumps = false;
};

// What is kept of a reading while the run lasts. The errors are worked out afterwards, once the
// truth file can be read. `wallEndMs` and the reading's own `endedTenths` stand for the same
// moment on two clocks, and wallOf() in run() relies on that pair.
struct Record
{
    TTrackedReading tracked;
    qint64 wallEndMs = 0;
    double sendMs = 0;
};

// Errors are in mm and hold only readings after the settling time, while the reading, outlier and
// rejection counts cover the whole run. `filtered` stays empty in a jump scenario, and
// `recoveries` in the others.
struct Result
{
    std::vector<double> raw;
    std::vector<double> filtered;
    int readings = 0;
    int rejected = 0;
    int outlierAngles = 0;
    // Seconds from each jump until the filter stays within 30 mm.
    std::vector<double> recoveries;
    std::vector<double> sendMs;
    int datagrams = 0;
    quint64 lastSeq = 0;
    double seconds = 0;
};

// The angle byte a beacon would have sent for the truth at `ms`, without noise.
std::optional<double> expectedSteps(BeaconSide side, const std::vector<TruthSample> &truth,
                                    double ms)
{
    // Truth that does not reach this moment gives no angle, and the caller then counts no outlier.
    const std::optional<QPointF> at = truthAt(truth, ms);
    if (!at)
        return std::nullopt;
    const TTablePoses poses = nominalPoses(DistanceMm);
    return bearingSteps(side, side == BeaconSide::A ? poses.a : poses.b, *at);
}

// Works in two passes: first the event loop reads, tracks and streams for `seconds` while records
// pile up, then the link is closed and each record is set against the truth file. Objects are
// declared in the order they depend on each other, since they are destroyed in reverse.
Result run(const QString &program, const Scenario &scenario, int seconds, double agility)
{
    // Declared before the beacons' process, so the folder with the truth file is removed only
    // after that object is gone.
    QTemporaryDir dir;
    const QString truthPath = dir.filePath(QStringLiteral("truth.csv"));
    QStringList args = scenario.beaconArgs;
    args << QStringLiteral("--lag-a") << QString::number(LagMsA) << QStringLiteral("--lag-b")
         << QString::number(LagMsB) << QStringLiteral("--delay") << QString::number(DelayMsA)
         << QStringLiteral("--delay-b") << QString::number(DelayMsB)
         << QStringLiteral("--angle-noise-deg") << QString::number(NoiseDeg)
         << QStringLiteral("--seed") << QStringLiteral("7") << QStringLiteral("--truth")
         << truthPath;
    if (scenario.outliers > 0)
        args << QStringLiteral("--outliers") << QString::number(scenario.outliers);
    BeaconProcess beacons(program, dir.path(), args);

    SilentLog log;
    // The numbers passed to open() below come back here: 1 selects beacon A's device, any other
    // number beacon B's. The lambda holds a reference, so `beacons` must outlive the link's use of
    // it.
    TBeaconLink link(log, [&beacons](int number) {
        return number == 1 ? beacons.deviceA() : beacons.deviceB();
    });
    link.open(1, 2);
    link.SendCommand(link.portA(), QByteArray(protocol::InitText));
    link.SendCommand(link.portB(), QByteArray(protocol::InitText));
    link.SendCommand(link.portA(), QByteArray(protocol::StartSweepA));
    link.SendCommand(link.portB(), QByteArray(protocol::StartSweepB));
    TPositionReader reader(link.lineA(), link.lineB(), log);

    NominalTable table;
    TReadingFeed feed(table);
    // 600 px between the beacons' markers, as the window draws them.
    feed.setFieldGeometry({600.0f, QPoint(20, 20)});
    TTrackingStage stage(feed, table);
    stage.setSettings({agility, LagMsA, LagMsB});
    stage.setEnabled(true);

    QUdpSocket listener;
    // Port 0 lets the system pick a free port, which is then read back with localPort() as the
    // stream's destination, so runs do not compete for a fixed one.
    if (!listener.bind(QHostAddress::LocalHost, 0))
        throw BenchFailure("cannot bind a UDP socket on loopback");
    TPositionStream stream;
    stream.setDestination(QStringLiteral("127.0.0.1"), listener.localPort());

    Result result;
    std::vector<Record> records;
    qint64 wallEnd = 0;
    QElapsedTimer sinceEnd;
    // Runs for each tracked reading and uses the `wallEnd` and `sinceEnd` that the timer's handler
    // set before publishing. Stopped readings are neither sent nor recorded. The elapsed time is
    // read after send() returns, so it includes the sending.
    QObject::connect(&stage, &TTrackingStage::tracked, &stage, [&](const TTrackedReading &tracked) {
        if (tracked.placed.reading.end == TReadingEnd::Stopped)
            return;
        stream.send(tracked, wallEnd);
        records.push_back({tracked, wallEnd, sinceEnd.nsecsElapsed() / 1e6});
    });
    // Empties the socket at each signal, since one readyRead may stand for several datagrams.
    // Keeping the highest number, not the latest, means a datagram arriving out of order cannot
    // lower the total that the loss is worked out from.
    QObject::connect(&listener, &QUdpSocket::readyRead, &listener, [&] {
        while (listener.hasPendingDatagrams()) {
            const QJsonObject object =
                QJsonDocument::fromJson(listener.receiveDatagram().data()).object();
            ++result.datagrams;
            result.lastSeq =
                std::max<quint64>(result.lastSeq, object.value(QStringLiteral("seq")).toInteger());
        }
    });

    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(PeriodMs);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        // A tick that finds a read under way returns at once, so read() is not entered a second
        // time, and the run ends only between two readings.
        if (reader.reading())
            return;
        if (clock.elapsed() >= qint64(seconds) * 1000) {
            tick.stop();
            QCoreApplication::exit(0);
            return;
        }
        const std::optional<TReading> reading = reader.read();
        if (!reading)
            return;
        // Both clocks must be set before publish(), because the handler of `tracked` stores them
        // with the reading. Set later, they would pair a reading with the end of the one before
        // it.
        sinceEnd.start();
        wallEnd = QDateTime::currentMSecsSinceEpoch();
        try {
            feed.publish(*reading);
        } catch (const std::exception &) {
            // A refused triangulation is one reading without a position.
        }
    });
    tick.start();
    QCoreApplication::exec();
    // Taken before the wait for the last datagrams, which would otherwise lengthen the run and
    // lower the datagram rate.
    result.seconds = clock.elapsed() / 1000.0;
    // The last datagrams in flight on loopback.
    QCoreApplication::processEvents();
    // Goes on until 100 ms pass without a new datagram, so that late ones are not counted as lost.
    while (listener.waitForReadyRead(100))
        QCoreApplication::processEvents();
    link.close();

    const std::vector<TruthSample> truth = readTruth(truthPath);
    if (truth.empty())
        throw BenchFailure("the truth file is empty");
    // The settling time counts from the end of the first recorded reading, not from the start of
    // the beacons.
    const double startMs = records.empty() ? 0 : double(records.front().wallEndMs);
    // Turns a moment on the reading's clock, in tenths of a ms, into wall clock ms by going back
    // from the reading's end. With the end at 5400 tenths and at wall time 100000 ms, a moment at
    // 5000 tenths is 40 ms earlier, so 99960.
    const auto wallOf = [](const Record &record, qint64 tenths) {
        return double(record.wallEndMs) -
               double(record.tracked.placed.reading.endedTenths - tenths) / 10.0;
    };
    // For the jumps: when each estimate was had, the moment it describes,
    // and how far it was from the truth.
    struct Followed
    {
        double hadMs;
        double atMs;
        double error;
    };
    std::vector<Followed> followed;
    for (const Record &record : records) {
        ++result.readings;
        result.sendMs.push_back(record.sendMs);
        const TReading &reading = record.tracked.placed.reading;
        // Outliers: angles far from what the truth says the beacon saw.
        const auto countOutlier = [&](BeaconSide side, const std::optional<quint8> &angle,
                                      const std::optional<double> &replyMs, double lagMs) {
            if (!angle || !replyMs)
                return;
            // A reply tells where the target was one lag earlier. For beacon B, a reply 35 ms
            // after the start with a lag of 25 ms describes the moment 10 ms after the start.
            const double takenMs = wallOf(record, reading.startedTenths) + *replyMs - lagMs;
            const std::optional<double> steps = expectedSteps(side, truth, takenMs);
            // The difference is in angle steps, not degrees: 100 read against 96.5 expected counts
            // as an outlier, 100 against 97.5 does not. Noise therefore has to stay within three
            // steps to go uncounted.
            if (steps && std::abs(*angle - *steps) > 3.0)
                ++result.outlierAngles;
        };
        countOutlier(BeaconSide::A, reading.angleA, reading.replyMsA, LagMsA);
        countOutlier(BeaconSide::B, reading.angleB, reading.replyMsB, LagMsB);
        // A running total, so the last record's value stands for the run. It is read before the
        // settling check below, as the outliers are, so that both cover the same readings.
        result.rejected = record.tracked.rejectedTotal;

        // Ends the work on early readings: with the first one ended at 10000 ms, errors count from
        // 12000 ms on.
        if (double(record.wallEndMs) - startMs < SettleSeconds * 1000.0)
            continue;
        // The moment of the raw position is asked for with tracking off, on a copy, so the record
        // keeps its own flag. Raw and filtered positions can describe different moments, and each
        // is compared with the truth at its own.
        TTrackedReading raw = record.tracked;
        raw.tracking = false;
        if (raw.placed.mm) {
            if (const auto truthRaw = truthAt(truth, wallOf(record, positionMomentTenths(raw)))) {
                const QPointF d = *raw.placed.mm - *truthRaw;
                result.raw.push_back(std::hypot(d.x(), d.y()));
            }
        }
        if (const auto &estimate = record.tracked.step.estimate) {
            const double atMs = wallOf(record, estimate->atTenths);
            if (const auto truthNow = truthAt(truth, atMs)) {
                const QPointF d = estimate->positionMm - *truthNow;
                const double error = std::hypot(d.x(), d.y());
                // Errors right after a jump would swamp an average, so they are kept with their
                // times for the recovery search and stay out of `filtered`.
                if (scenario.jumps) {
                    followed.push_back({double(record.wallEndMs), atMs, error});
                    continue;
                }
                result.filtered.push_back(error);
            }
        }
    }
    // Each jump of the truth, and how long after it the filter was back
    // within 30 mm: the first estimate had after the jump, describing a
    // moment after it, that close.
    for (size_t i = 1; i < truth.size(); ++i) {
        const QPointF d = truth[i].mm - truth[i - 1].mm;
        // The scenario's jumps are 500 mm long, so 400 tells them from ordinary movement between
        // two samples. Jumps within the settling time are passed over.
        if (std::hypot(d.x(), d.y()) < 400.0 || truth[i].ms - startMs < SettleSeconds * 1000.0)
            continue;
        const double jumpMs = truth[i].ms;
        // Records were added in time order, so the first match is the earliest recovery. In
        // scenarios without jumps `followed` is empty and nothing is added.
        for (const Followed &f : followed) {
            if (f.atMs > jumpMs && f.error <= 30.0) {
                // Measured to when the estimate was had, not to the moment it describes: for a
                // jump at 4000 ms, an estimate describing 4090 but had at 4120 gives 0.12 s.
                result.recoveries.push_back((f.hadMs - jumpMs) / 1000.0);
                break;
            }
        }
    }
    return result;
}

} // namespace

// Runs the scenarios one after another, each with its own beacons, and prints a verdict for each.
// A missed target shows only in that text; the return value is 1 only when an exception ends the
// run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A moving target followed by the tracker against the virtual beacons' truth."));
    parser.addHelpOption();
    const QCommandLineOption beaconsOption = beaconsProgramOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Seconds per scenario (default 15)."),
                                           QStringLiteral("N"), QStringLiteral("15"));
    const QCommandLineOption agilityOption(
        QStringLiteral("agility"), QStringLiteral("The tracker's agility in m/s² (default 1.0)."),
        QStringLiteral("M/S2"), QStringLiteral("1.0"));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Run only the scenarios named so."),
                                        QStringLiteral("NAME"));
    parser.addOptions({beaconsOption, secondsOption, agilityOption, onlyOption});
    parser.process(app);
    try {
        const QString program = beaconsProgram(parser, beaconsOption);
        // A smoke run (scripts/bench --quick) gives each scenario a few seconds.
        const int seconds =
            qEnvironmentVariableIsSet("ORVELA_BENCH_QUICK") && !parser.isSet(secondsOption)
                ? 5
                : std::max(5, parser.value(secondsOption).toInt());
        const QString circle = QStringLiteral("circle:1500,1000,600");
        const auto moving = [&](const char *speed) {
            return QStringList{QStringLiteral("--path"), circle, QStringLiteral("--speed"),
                               QString::fromLatin1(speed)};
        };
        // The names are also keys: "still", "1.0 m/s" and "1.5 m/s" are compared below to choose a
        // target or to print the stream's figures. Renaming one here without changing it there
        // silently applies another target.
        const std::vector<Scenario> scenarios = {
            {"still",
             {QStringLiteral("--path"), QStringLiteral("fixed"), QStringLiteral("--target-mm"),
              QStringLiteral("1500,1000")}},
            {"0.3 m/s", moving("0.3")},
            {"1.0 m/s", moving("1.0")},
            {"1.5 m/s", moving("1.5")},
            {"1.0 m/s, 3 % outliers", moving("1.0"), 0.03},
            {"500 mm jump every 2 s",
             {QStringLiteral("--path"), QStringLiteral("jump:1250,1000,1750,1000,2")},
             0.0,
             true},
        };
        std::printf("%-24s %9s %9s %9s %9s  %s\n", "scenario", "raw rms", "raw p95", "filt rms",
                    "filt p95", "verdict");
        bool streamShown = false;
        for (const Scenario &scenario : scenarios) {
            // Matches the start of the name, so `--only "1.0 m/s"` also runs the scenario with 3 %
            // outliers.
            if (parser.isSet(onlyOption) &&
                !QString::fromLatin1(scenario.name).startsWith(parser.value(onlyOption)))
                continue;
            const Result r =
                run(program, scenario, seconds, parser.value(agilityOption).toDouble());
            const double rawRms = rms(r.raw);
            const double filteredRms = rms(r.filtered);
            const double filteredP95 = percentile(r.filtered, 0.95);
            QString verdictText;
            const QString name = QString::fromLatin1(scenario.name);
            if (scenario.jumps) {
                // Judged by the slowest recovery. Without any, the value is NAN and the verdict is
                // a miss.
                const double worst = r.recoveries.empty() ? NAN
                                                          : *std::max_element(r.recoveries.begin(),
                                                                              r.recoveries.end());
                std::printf("%-24s back within 30 mm after %zu jumps in at most %.3f s (target "
                            "0.25 s): %s\n",
                            scenario.name, r.recoveries.size(), worst,
                            verdict(!r.recoveries.empty() && worst <= 0.25));
                continue;
            }
            // Each kind of scenario has its own limits in mm. A still target is held against the
            // raw error, so a raw rms of 10 allows 11.5. With outliers, 20 outlying angles need at
            // least 18 rejections. An empty run gives NAN and stays unmet.
            bool met = false;
            if (name == QLatin1String("still"))
                met = filteredRms <= 1.15 * rawRms;
            else if (scenario.outliers > 0)
                met = filteredRms <= 15.0 && r.rejected >= 0.9 * r.outlierAngles;
            else if (name == QLatin1String("1.5 m/s"))
                met = filteredRms <= 15.0 && filteredP95 <= 25.0;
            else
                met = filteredRms <= 12.0 && filteredP95 <= 25.0;
            std::printf("%-24s %9.1f %9.1f %9.1f %9.1f  %s\n", scenario.name, rawRms,
                        percentile(r.raw, 0.95), filteredRms, filteredP95, verdict(met));
            if (scenario.outliers > 0)
                std::printf("%-24s outlying angles %d, rejected %d (%.0f %%; target >= 90 %%)\n",
                            "", r.outlierAngles, r.rejected,
                            r.outlierAngles ? 100.0 * r.rejected / r.outlierAngles : 0.0);
            if (!streamShown && name == QLatin1String("1.0 m/s")) {
                streamShown = true;
                const double perSecond = r.datagrams / r.seconds;
                // The highest number seen less the count received, which takes the numbering to
                // start at 1: 298 datagrams with a highest number of 300 mean 2 lost.
                const quint64 lost = r.lastSeq - quint64(r.datagrams);
                const double p99 = percentile(r.sendMs, 0.99);
                std::printf("stream: %.1f datagrams/s (target >= 19): %s\n", perSecond,
                            verdict(perSecond >= 19.0));
                std::printf("stream: %llu lost of %llu on loopback (target 0): %s\n",
                            static_cast<unsigned long long>(lost),
                            static_cast<unsigned long long>(r.lastSeq), verdict(lost == 0));
                std::printf("stream: reading's end to datagram sent, p50 %.3f ms, p99 %.3f ms "
                            "(target p99 <= 5 ms): %s\n",
                            percentile(r.sendMs, 0.5), p99, verdict(p99 <= 5.0));
            }
            // Shows each row as soon as its scenario ends, even when the output goes to a file or
            // a pipe and is buffered.
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_tracking: %s\n", e.what());
        return 1;
    }
    return 0;
}
