// SPDX-License-Identifier: MIT
// What the position reading costs: the tool's CPU while the beacons stay
// silent (automatic reading, then readings back to back, each waiting its full
// two seconds), the same with the beacons answering after 20 ms, and the time
// from the last end marker written on the line to the display step's end.
//
// The CPU runs drive the real window through its buttons against the
// orvela-beacons program in a process of its own, so that getrusage() on this
// process counts the tool alone. The latency run keeps the beacons in this
// process, on their own thread, to timestamp their writes on the same clock.

#include "app/mainform.h"
#include "base/errors.h"
#include "base/protocol.h"
#include "benchsupport.h"
#include "benchwindow.h"
#include "console/qvConsole.h"
#include "link/TApdComPort.h"
#include "virtualbeacon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace benchwindow;

namespace {

constexpr double SilentCpuTargetPercent = 2.0;
constexpr double AnsweringCpuTargetPercent = 1.0;
constexpr double LatencyP99TargetMs = 5.0;
constexpr int WarmUpReadings = 5;

struct Options
{
    QString beaconsProgram;
    int cpuSeconds = 20;
    int readings = 200;
};

// Timeout lines the console has shown so far.
int timeoutLines(SweepingWindow &window)
{
    const auto *console = window.child<TqvConsole>("qvConsole");
    return int(console->lines().count(QString::fromLatin1(protocol::TimeoutLine)));
}

struct CpuRun
{
    double percent;
    double seconds;
    int readings;
    int timeouts;
};

// Automatic reading for `seconds`, started and stopped with its buttons.
CpuRun measureAutomaticReading(SweepingWindow &window, int cpuSeconds)
{
    TMainForm &form = window.form();
    QAction *autoStart = window.action("actReadAutoStart");
    waitUntil(
        window.boxes(), [autoStart] { return autoStart->isEnabled(); }, "actReadAutoStart");

    int requests = 0;
    auto *lineA = form.findChild<TApdComPort *>(QStringLiteral("ApdComPortA"));
    // The count lives on this function's stack: the connection must not
    // outlive it, or later requests would write into a frame long gone.
    const QObject counting;
    QObject::connect(lineA, &TApdComPort::TextSent, &counting, [&requests] { ++requests; });
    const int timeoutsBefore = timeoutLines(window);

    QEventLoop loop;
    qint64 cpuStart = 0;
    qint64 wallStart = 0;
    qint64 cpuEnd = 0;
    qint64 wallEnd = 0;
    QAbstractButton *startButton = window.button("RzButton5");
    QAbstractButton *stopButton = window.button("RzButton6");
    // The start click runs the first reading inside it; it goes through the
    // event loop so that the window stays the one handling messages.
    QTimer::singleShot(0, &loop, [&] {
        cpuStart = processCpuNs();
        wallStart = monotonicNs();
        startButton->click();
    });
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, [&] {
        // Usually fires inside a reading's wait; the stop ends it there.
        cpuEnd = processCpuNs();
        wallEnd = monotonicNs();
        stopButton->click();
        loop.quit();
    });
    end.start(cpuSeconds * 1000);
    loop.exec();
    window.boxes().throwIfSeen();
    waitUntil(
        window.boxes(), [&form] { return !form.reading() && !form.autoRead(); },
        "automatic reading to stop");
    if (wallEnd <= wallStart)
        throw BenchFailure("automatic reading did not run");

    const double seconds = double(wallEnd - wallStart) / 1e9;
    return {100.0 * double(cpuEnd - cpuStart) / double(wallEnd - wallStart), seconds, requests,
            timeoutLines(window) - timeoutsBefore};
}

// Single readings called one after the other for `cpuSeconds`: with silent
// beacons, nothing but the reading's wait.
CpuRun measureReadingsBackToBack(SweepingWindow &window, int cpuSeconds)
{
    TMainForm &form = window.form();
    const int timeoutsBefore = timeoutLines(window);
    int readings = 0;
    const qint64 cpuStart = processCpuNs();
    const qint64 wallStart = monotonicNs();
    while (monotonicNs() - wallStart < qint64(cpuSeconds) * 1000000000) {
        form.ReadPosition();
        ++readings;
        window.boxes().throwIfSeen();
    }
    const qint64 cpuEnd = processCpuNs();
    const qint64 wallEnd = monotonicNs();
    return {100.0 * double(cpuEnd - cpuStart) / double(wallEnd - wallStart),
            double(wallEnd - wallStart) / 1e9, readings, timeoutLines(window) - timeoutsBefore};
}

// The machine's own wake-up delay, measured beside the latency run: a thread
// that sleeps 20 ms at a time and notes how late it wakes. When it wakes late
// too, a slow tail is the machine's, not the reading's.
class WakeProbe
{
public:
    WakeProbe()
        : m_thread([this] {
              while (!m_stop.load()) {
                  const qint64 due = monotonicNs() + ProbeSleepNs;
                  const timespec at{time_t(due / 1000000000), long(due % 1000000000)};
                  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
                  m_lateMs.push_back(double(monotonicNs() - due) / 1e6);
              }
          })
    {}
    ~WakeProbe() { stop(); }
    WakeProbe(const WakeProbe &) = delete;
    WakeProbe &operator=(const WakeProbe &) = delete;

    // Sorted delays; only once stopped.
    std::vector<double> stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        std::sort(m_lateMs.begin(), m_lateMs.end());
        return m_lateMs;
    }

private:
    static constexpr qint64 ProbeSleepNs = 20000000;
    std::atomic<bool> m_stop{false};
    std::vector<double> m_lateMs;
    std::thread m_thread;
};

// When each beacon wrote its last reply, on this process's monotonic clock.
class ReplyStamps
{
public:
    void reset()
    {
        QMutexLocker lock(&m_mutex);
        m_at[0].reset();
        m_at[1].reset();
        m_count[0] = m_count[1] = 0;
    }

    void stamp(int beacon, const QByteArray &reply)
    {
        const qint64 now = monotonicNs();
        QMutexLocker lock(&m_mutex);
        if (reply.endsWith(char(protocol::EndMarker)))
            m_at[beacon] = now;
        ++m_count[beacon];
    }

    // When beacon 0 and beacon 1 wrote their end marker, when each answered once.
    std::optional<std::array<qint64, 2>> endMarkers() const
    {
        QMutexLocker lock(&m_mutex);
        if (m_count[0] != 1 || m_count[1] != 1 || !m_at[0] || !m_at[1])
            return std::nullopt;
        return std::array<qint64, 2>{*m_at[0], *m_at[1]};
    }

private:
    mutable QMutex m_mutex;
    std::optional<qint64> m_at[2];
    int m_count[2] = {0, 0};
};

struct LatencyRun
{
    std::vector<double> ms; // sorted
    // Of which: until the window's thread is told that the last bytes came
    // (sorted); what is left is the reading's own passes and ShowPosition.
    std::vector<double> noticedMs;
    int unattributed;
    // How late a sleeping thread woke meanwhile (sorted).
    std::vector<double> machineWakeMs;
    // Share of the run during which some task on the machine waited for a
    // CPU; negative when the kernel does not tell.
    double machineStallPercent;
};

double percentile(const std::vector<double> &sorted, double p)
{
    // Nearest rank.
    const auto rank = std::size_t(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// Single readings back to back, each timed from the later end marker written
// by the beacons' thread to ReadPosition's return, which ends with ShowPosition.
LatencyRun measureLatency(const Options &options)
{
    // Outlives the beacons, whose thread writes to it.
    ReplyStamps stamps;
    beacons::VirtualBeaconPair pair;
    pair.setLoopPath();
    QObject::connect(
        &pair.a(), &beacons::VirtualBeacon::replied, &pair.a(),
        [&stamps](const QByteArray &reply) { stamps.stamp(0, reply); }, Qt::DirectConnection);
    QObject::connect(
        &pair.b(), &beacons::VirtualBeacon::replied, &pair.b(),
        [&stamps](const QByteArray &reply) { stamps.stamp(1, reply); }, Qt::DirectConnection);
    pointLinesAt(pair.a().devicePath(), pair.b().devicePath());

    SweepingWindow window;
    TMainForm &form = window.form();
    waitUntil(
        window.boxes(), [&pair] { return pair.a().sweeping() && pair.b().sweeping(); },
        "the beacons to sweep");

    // Both on the window's thread, as the reading itself.
    qint64 arrived[2] = {0, 0};
    const char *const lineNames[2] = {"ApdComPortA", "ApdComPortB"};
    for (int side = 0; side < 2; ++side) {
        auto *line = form.findChild<TApdComPort *>(QString::fromLatin1(lineNames[side]));
        QObject::connect(line, &TApdComPort::BytesArrived, &form,
                         [&arrived, side] { arrived[side] = monotonicNs(); });
    }

    // The first readings warm caches and fonts up; they are not counted.
    for (int i = 0; i < WarmUpReadings; ++i)
        form.ReadPosition();

    LatencyRun run{{}, {}, 0, {}, -1};
    WakeProbe probe;
    run.ms.reserve(std::size_t(options.readings));
    const std::optional<qint64> stallStart = cpuStallMicros();
    const qint64 wallStart = monotonicNs();
    for (int i = 0; i < options.readings; ++i) {
        // Whatever the last reading left for the event loop is done first.
        QApplication::processEvents();
        stamps.reset();
        arrived[0] = arrived[1] = 0;
        form.ReadPosition();
        const qint64 done = monotonicNs();
        window.boxes().throwIfSeen();
        if (const std::optional<std::array<qint64, 2>> written = stamps.endMarkers()) {
            // The beacons' thread stamps right after its write; when the
            // window's thread wakes on the write and takes the CPU first, that
            // stamp comes late, and the moment the window noticed the bytes
            // bounds the write more closely.
            qint64 endMarker = 0;
            for (int side = 0; side < 2; ++side) {
                const qint64 seen = arrived[side] > 0 ? arrived[side] : (*written)[side];
                endMarker = std::max(endMarker, std::min((*written)[side], seen));
            }
            run.ms.push_back(double(done - endMarker) / 1e6);
            if (arrived[0] > 0 && arrived[1] > 0)
                run.noticedMs.push_back(double(std::max(arrived[0], arrived[1]) - endMarker) / 1e6);
        } else {
            ++run.unattributed;
        }
    }
    run.machineWakeMs = probe.stop();
    const std::optional<qint64> stallEnd = cpuStallMicros();
    if (stallStart && stallEnd)
        run.machineStallPercent =
            100.0 * double(*stallEnd - *stallStart) * 1e3 / double(monotonicNs() - wallStart);
    if (run.ms.empty())
        throw BenchFailure("no reading could be timed");
    std::sort(run.ms.begin(), run.ms.end());
    std::sort(run.noticedMs.begin(), run.noticedMs.end());
    return run;
}

Options parseOptions(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("CPU cost and latency of the position reading."));
    parser.addHelpOption();
    const QCommandLineOption quickOption(QStringLiteral("quick"),
                                         QStringLiteral("Smoke check: 5 s runs and 50 readings."));
    const QCommandLineOption beaconsOption = beaconsProgramOption();
    parser.addOptions({quickOption, beaconsOption});
    parser.process(app);

    Options options;
    if (parser.isSet(quickOption) || qEnvironmentVariableIntValue("ORVELA_BENCH_QUICK") != 0) {
        options.cpuSeconds = 5;
        options.readings = 50;
    }
    options.beaconsProgram = beaconsProgram(parser, beaconsOption);
    return options;
}

void printCpuRow(const char *figure, const CpuRun &run, double targetPercent)
{
    std::printf("%-46s %8.2f %%   < %.0f %%  %s   (%.1f s, %d readings, %d timed out)\n", figure,
                run.percent, targetPercent, verdict(run.percent < targetPercent), run.seconds,
                run.readings, run.timeouts);
}

int run(QApplication &app, const QString &configDir)
{
    const Options options = parseOptions(app);
    std::printf("Position reading: %d s per CPU run, %d single readings for the latency\n",
                options.cpuSeconds, options.readings);
    std::fflush(stdout);

    CpuRun silent{};
    CpuRun silentBackToBack{};
    {
        const BeaconProcess beacons(options.beaconsProgram, configDir,
                                    {QStringLiteral("--path"), QStringLiteral("fixed"),
                                     QStringLiteral("--fault"), QStringLiteral("no-answer")});
        pointLinesAt(beacons.deviceA(), beacons.deviceB());
        SweepingWindow window;
        silent = measureAutomaticReading(window, options.cpuSeconds);
        silentBackToBack = measureReadingsBackToBack(window, options.cpuSeconds);
    }
    CpuRun answering{};
    {
        const BeaconProcess beacons(options.beaconsProgram, configDir,
                                    {QStringLiteral("--path"), QStringLiteral("loop"),
                                     QStringLiteral("--delay"),
                                     QString::number(beacons::DefaultReplyDelayMs)});
        pointLinesAt(beacons.deviceA(), beacons.deviceB());
        SweepingWindow window;
        answering = measureAutomaticReading(window, options.cpuSeconds);
    }
    const LatencyRun latency = measureLatency(options);
    const double p50 = percentile(latency.ms, 50);
    const double p99 = percentile(latency.ms, 99);

    std::printf("\n%-46s %10s  %7s\n", "figure (CPU: user+sys of one core)", "measured", "target");
    printCpuRow("CPU, silent beacons, automatic reading", silent, SilentCpuTargetPercent);
    printCpuRow("CPU, silent beacons, readings back to back", silentBackToBack,
                SilentCpuTargetPercent);
    printCpuRow("CPU, replies after 20 ms, automatic reading", answering,
                AnsweringCpuTargetPercent);
    std::printf("%-46s %7.3f ms\n", "latency end marker -> ShowPosition done, p50", p50);
    std::printf("%-46s %7.3f ms   < %.0f ms  %s   (%zu readings, max %.3f ms)\n",
                "latency end marker -> ShowPosition done, p99", p99, LatencyP99TargetMs,
                verdict(p99 < LatencyP99TargetMs), latency.ms.size(), latency.ms.back());
    if (!latency.noticedMs.empty())
        std::printf("%-46s %7.3f ms p50, %.3f ms p99\n", "  of which end marker -> window notified",
                    percentile(latency.noticedMs, 50), percentile(latency.noticedMs, 99));
    if (!latency.machineWakeMs.empty())
        std::printf("%-46s %7.3f ms p50, %.3f ms p99   (a thread sleeping 20 ms, meanwhile)\n",
                    "machine wake-up delay", percentile(latency.machineWakeMs, 50),
                    percentile(latency.machineWakeMs, 99));
    if (latency.machineStallPercent >= 0)
        std::printf("%-46s %7.0f %%   (some task waiting for a CPU, machine-wide)\n",
                    "CPU pressure during the latency run", latency.machineStallPercent);
    if (latency.unattributed > 0)
        std::printf("%d readings left out: not exactly one reply from each beacon\n",
                    latency.unattributed);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return runWindowBench(argc, argv, "bench_reading", run);
}
