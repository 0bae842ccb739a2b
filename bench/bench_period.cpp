// SPDX-License-Identifier: MIT
// Automatic reading at its shortest period, 50 ms, against beacons that
// answer at once: the readings achieved per second, the tool's CPU, and
// whether the console kept every line of every reading.
//
// The window is driven through its buttons against the orvela-beacons
// program in a process of its own, so that getrusage() on this process
// counts the tool alone; the window's own thread is shown beside it.

#include "app/mainform.h"
#include "base/errors.h"
#include "benchsupport.h"
#include "benchwindow.h"
#include "console/qvConsole.h"
#include "field/TReadRateOverlay.h"
#include "link/TApdComPort.h"
#include "link/TPositionReader.h"
#include "positioning/readingfeed.h"
#include "settings/readperiodsetting.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

using namespace benchwindow;

namespace {

constexpr int PeriodMs = readperiodms::Minimum;
constexpr double RateTarget = 19.0;
constexpr double CpuTargetPercent = 4.0;
// The same target per reading: the CPU a period may take.
constexpr double CpuMsPerReadingTarget = CpuTargetPercent / 100.0 * PeriodMs;

struct Options
{
    QString beaconsProgram;
    int seconds = 20;
};

struct Run
{
    double seconds = 0;
    int readings = 0;
    int ticks = 0;
    int requests = 0;
    double processCpuPercent = 0;
    double processCpuMs = 0;
    double threadCpuPercent = 0;
    QString shownRate;
};

// What the console holds at the end: its lines, and the readings among them
// that came whole (both requests, an angle and an end marker from each
// beacon) or not. The reading cut short by the stop is left out.
struct ConsoleCheck
{
    int lines = 0;
    int maxLines = 0;
    int whole = 0;
    int broken = 0;
    // Readings whose request is in view, the last one included.
    int requests = 0;
};

bool wholeReading(const QStringList &lines)
{
    if (lines.size() != 6 || lines.at(0) != QLatin1String("[TxA] ?") ||
        lines.at(1) != QLatin1String("[TxB] ?"))
        return false;
    int fromA = 0;
    int fromB = 0;
    bool endA = false;
    bool endB = false;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(QLatin1String("[RxA] "))) {
            ++fromA;
            endA = line == QLatin1String("[RxA] FF");
        } else if (line.startsWith(QLatin1String("[RxB] "))) {
            ++fromB;
            endB = line == QLatin1String("[RxB] FF");
        }
    }
    return fromA == 2 && fromB == 2 && endA && endB;
}

ConsoleCheck checkConsole(const TqvConsole &console)
{
    const QStringList lines = console.lines();
    ConsoleCheck check{int(lines.size()), console.MaxLines(), 0, 0, 0};
    QStringList reading;
    bool first = true;
    for (const QString &line : lines) {
        if (line == QLatin1String("[TxA] ?")) {
            // The lines before the first request in view may be a reading's tail.
            if (!first)
                ++(wholeReading(reading) ? check.whole : check.broken);
            first = false;
            ++check.requests;
            reading.clear();
        }
        reading.append(line);
    }
    return check;
}

// Counts a timer's ticks as they come, ahead of the slots that handle them:
// a tick's reading runs in its slot, and may outlast the run.
class TickCount : public QObject
{
public:
    TickCount(QTimer &timer, const bool &counted) : m_counted(counted)
    {
        timer.installEventFilter(this);
    }
    int ticks() const { return m_ticks; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer && m_counted)
            ++m_ticks;
        return false;
    }

private:
    const bool &m_counted;
    int m_ticks = 0;
};

Run measure(SweepingWindow &window, int seconds)
{
    TMainForm &form = window.form();
    auto *timer = window.child<QTimer>("TimerRead");
    if (timer->interval() != PeriodMs)
        throw BenchFailure("the window did not take the period from the settings");
    QAction *autoStart = window.action("actReadAutoStart");
    waitUntil(
        window.boxes(), [autoStart] { return autoStart->isEnabled(); }, "actReadAutoStart");

    Run run;
    // The counts live on this function's stack: the connections must not
    // outlive it.
    const QObject counting;
    bool counted = false;
    QObject::connect(form.findChild<TReadingFeed *>(), &TReadingFeed::published, &counting,
                     [&] { run.readings += counted ? 1 : 0; });
    const TickCount ticks(*timer, counted);
    QObject::connect(window.child<TApdComPort>("ApdComPortA"), &TApdComPort::TextSent, &counting,
                     [&] { run.requests += counted ? 1 : 0; });
    auto *overlay = window.child<TReadRateOverlay>("ReadRateOverlay");

    QEventLoop loop;
    qint64 cpuStart = 0;
    qint64 threadStart = 0;
    qint64 wallStart = 0;
    qint64 cpuEnd = 0;
    qint64 threadEnd = 0;
    qint64 wallEnd = 0;
    QAbstractButton *startButton = window.button("RzButton5");
    QAbstractButton *stopButton = window.button("RzButton6");
    // The start click runs the first reading inside it; it goes through the
    // event loop so that the window stays the one handling messages.
    QTimer::singleShot(0, &loop, [&] {
        counted = true;
        cpuStart = processCpuNs();
        threadStart = threadCpuNs();
        wallStart = monotonicNs();
        startButton->click();
    });
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, [&] {
        cpuEnd = processCpuNs();
        threadEnd = threadCpuNs();
        wallEnd = monotonicNs();
        counted = false;
        run.shownRate = overlay->isVisible() ? overlay->text() : QStringLiteral("(not shown)");
        stopButton->click();
        loop.quit();
    });
    end.start(seconds * 1000);
    loop.exec();
    window.boxes().throwIfSeen();
    waitUntil(
        window.boxes(), [&form] { return !form.reading() && !form.autoRead(); },
        "automatic reading to stop");
    if (wallEnd <= wallStart)
        throw BenchFailure("automatic reading did not run");

    const double wall = double(wallEnd - wallStart);
    run.seconds = wall / 1e9;
    run.processCpuPercent = 100.0 * double(cpuEnd - cpuStart) / wall;
    run.processCpuMs = double(cpuEnd - cpuStart) / 1e6;
    run.threadCpuPercent = 100.0 * double(threadEnd - threadStart) / wall;
    run.ticks = ticks.ticks();
    return run;
}

Options parseOptions(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Automatic reading at a 50 ms period against beacons answering at once."));
    parser.addHelpOption();
    const QCommandLineOption quickOption(QStringLiteral("quick"),
                                         QStringLiteral("Smoke check: a 5 s run."));
    const QCommandLineOption beaconsOption = beaconsProgramOption();
    parser.addOptions({quickOption, beaconsOption});
    parser.process(app);

    Options options;
    if (parser.isSet(quickOption) || qEnvironmentVariableIntValue("ORVELA_BENCH_QUICK") != 0)
        options.seconds = 5;
    options.beaconsProgram = beaconsProgram(parser, beaconsOption);
    return options;
}

int run(QApplication &app, const QString &configDir)
{
    const Options options = parseOptions(app);
    std::printf("Reading period %d ms, beacons answering at once: %d s of automatic reading\n",
                PeriodMs, options.seconds);
    std::fflush(stdout);

    const BeaconProcess beacons(options.beaconsProgram, configDir,
                                {QStringLiteral("--path"), QStringLiteral("loop"),
                                 QStringLiteral("--delay"), QStringLiteral("0")});
    pointLinesAt(beacons.deviceA(), beacons.deviceB());
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                           QStringLiteral("Orvela"));
        settings.setValue(QStringLiteral("Lecture/PeriodMs"), PeriodMs);
    }
    SweepingWindow window;
    const Run run = measure(window, options.seconds);
    const ConsoleCheck console = checkConsole(*window.child<TqvConsole>("qvConsole"));

    const double rate = double(run.readings) / run.seconds;
    // The first reading comes with the start, not with a tick.
    const int lost = run.ticks - (run.requests - 1);
    std::printf("\n%-40s %14s  %s\n", "figure", "measured", "target");
    std::printf("%-40s %10.2f /s   >= %.0f /s  %s   (%d readings in %.1f s, %d ticks lost to a "
                "reading in progress)\n",
                "readings achieved", rate, RateTarget, verdict(rate >= RateTarget), run.readings,
                run.seconds, lost);
    std::printf("%-40s %10.2f %%    <= %.0f %%   %s   (user+sys of one core, all its threads)\n",
                "CPU of the tool's process", run.processCpuPercent, CpuTargetPercent,
                verdict(run.processCpuPercent <= CpuTargetPercent));
    std::printf("%-40s %10.2f %%\n", "  of which the window's thread", run.threadCpuPercent);
    const double msPerReading = run.readings > 0 ? run.processCpuMs / run.readings : 0.0;
    std::printf("%-40s %10.3f ms   <= %.1f ms  %s   (the process's CPU over the readings)\n",
                "CPU per reading", msPerReading, CpuMsPerReadingTarget,
                verdict(run.readings > 0 && msPerReading <= CpuMsPerReadingTarget));
    // Every line kept: the view is full, or holds every reading of the run,
    // and no reading in it lost a line.
    const bool kept = console.broken == 0 &&
                      (console.lines == console.maxLines || console.requests == run.requests);
    std::printf("%-40s %6d lines  every reading whole  %s   (%d whole, %d not, in a view of "
                "at most %d lines)\n",
                "console lines kept", console.lines, verdict(kept), console.whole, console.broken,
                console.maxLines);
    std::printf("%-40s %14s\n", "rate shown on the field at the end", qPrintable(run.shownRate));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return runWindowBench(argc, argv, "bench_period", run);
}
