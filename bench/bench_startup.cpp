// SPDX-License-Identifier: MIT
// How long the tool takes to map its window, and how much memory it holds once
// started, each against a bare Qt window of the same size (bare-window, built
// beside this program) measured in the same run. Targets: the tool's window
// mapped within 1.2 times the bare window's time, and the tool's resident
// memory within 5 MiB of the bare window's.
//
// Method: both programs run, one at a time and taking turns, as programs of
// their own on an Xvfb display started here, each with a throw-away
// XDG_CONFIG_HOME. This process watches the display through Xlib: the root
// window's map notifications tell when the program's window is mapped, and
// from then on two lines of its pixels, one across its middle and one down
// it, are read back every millisecond or so. Qt creates its windows with no
// background, so until the program paints, the window shows the root's black
// (Xvfb -br); the first read-back holding a pixel other than black is the
// first painted frame, since Qt flushes the whole window at once. Both times
// count from just before the program is started: to the map notification
// (loading and building the window), and to that read-back (the first paint
// as well, late by at most one read-back). Neither program is told anything
// or changed for the measure. The first run of each warms the caches and is
// not counted; a time figure is the ratio of the medians, the memory figure
// the difference of the medians. VmRSS of each program is read from /proc
// half a second after its own first paint.
//
// On a shared machine the times stretch with the load. To read them by, the
// benchmark also notes the CPU time of each program's main thread up to its
// mapped window and the time that thread waited for a CPU
// (/proc/PID/schedstat, read when the map is seen), and the machine's CPU
// pressure over the counted runs.

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <poll.h>

// Xlib last: its macros (None, Status, Bool...) would clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr double MappedRatioTarget = 1.2;
constexpr double RssGapTargetMiB = 5.0;
constexpr int StepTimeoutMs = 30000;
constexpr int RssAfterPaintMs = 500;
constexpr int MinWindowSide = 100;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Options
{
    QString tool;
    QString bareWindow;
    int runs = 15;
};

struct StartRun
{
    double mappedMs;
    double paintedMs;
    qint64 rssKb;
    // The main thread's CPU time up to the mapped window, and its wait for a CPU.
    double mappedCpuMs;
    double mappedWaitMs;
};

struct ThreadTimes
{
    double cpuMs = 0;
    double waitMs = 0;
};

// The main thread's time on a CPU and waiting for one, from the scheduler's
// counters (nanoseconds).
std::optional<ThreadTimes> mainThreadTimes(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
    bool cpuOk = false;
    bool waitOk = false;
    const qint64 cpuNs = fields.value(0).toLongLong(&cpuOk);
    const qint64 waitNs = fields.value(1).toLongLong(&waitOk);
    if (!cpuOk || !waitOk)
        return std::nullopt;
    return ThreadTimes{double(cpuNs) / 1e6, double(waitNs) / 1e6};
}

// Reading back a window that went away (or is not viewable yet) fails with
// an X error; that only means "not painted yet".
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

// An Xvfb display of this benchmark's own, with a black root.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // -displayfd 1: the server picks a free display and names it on stdout.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-br"), QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(StepTimeoutMs))
            throw BenchFailure("cannot start Xvfb: " + m_server.errorString().toStdString());
        const QDeadlineTimer deadline(StepTimeoutMs);
        while (!m_server.canReadLine()) {
            if (deadline.hasExpired() || !m_server.waitForReadyRead(int(deadline.remainingTime())))
                throw BenchFailure("Xvfb did not name its display");
        }
        m_name = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
        m_display = XOpenDisplay(m_name.toLatin1().constData());
        if (!m_display)
            throw BenchFailure("cannot open display " + m_name.toStdString());
        XSetErrorHandler(ignoreXErrors);
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
    }

    ~VirtualDisplay()
    {
        if (m_display)
            XCloseDisplay(m_display);
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    QString name() const { return m_name; }
    Display *display() const { return m_display; }

    // Forgets every event so far: they belong to earlier runs.
    void drain()
    {
        XSync(m_display, False);
        XEvent event;
        while (XPending(m_display) > 0)
            XNextEvent(m_display, &event);
    }

    // A top-level window of a program's size that was mapped, if one was.
    std::optional<Window> nextMapped(int waitMs)
    {
        if (XPending(m_display) == 0) {
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&fd, 1, waitMs);
        }
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, event.xmap.window, &attributes) &&
                attributes.width >= MinWindowSide && attributes.height >= MinWindowSide)
                return event.xmap.window;
        }
        return std::nullopt;
    }

    // True once a line across or down the window holds a pixel that is not black.
    bool painted(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes) ||
            attributes.map_state != IsViewable)
            return false;
        const int width = attributes.width;
        const int height = attributes.height;
        return lineHasColour(window, 0, height / 2, width, 1) ||
               lineHasColour(window, width / 2, 0, 1, height);
    }

private:
    bool lineHasColour(Window window, int x, int y, int width, int height)
    {
        XImage *image = XGetImage(m_display, window, x, y, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool colour = false;
        for (int i = 0; i < width * height && !colour; ++i)
            colour = (XGetPixel(image, i % width, i / width) & 0xFFFFFF) != 0;
        XDestroyImage(image);
        return colour;
    }

    QProcess m_server;
    QString m_name;
    Display *m_display = nullptr;
};

StartRun measureStart(VirtualDisplay &screen, const QString &program)
{
    QTemporaryDir config;
    QTemporaryDir runtime;
    if (!config.isValid() || !runtime.isValid())
        throw BenchFailure("cannot create a throw-away settings folder");
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), screen.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    screen.drain();
    const qint64 start = monotonicNs();
    process.start(program, {});
    if (!process.waitForStarted(StepTimeoutMs))
        throw BenchFailure("cannot start " + program.toStdString());

    const QDeadlineTimer deadline(StepTimeoutMs);
    std::optional<Window> window;
    while (!window) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            throw BenchFailure(program.toStdString() + " showed no window");
        window = screen.nextMapped(5);
    }
    const qint64 mapped = monotonicNs();
    const std::optional<ThreadTimes> mappedTimes = mainThreadTimes(process.processId());
    while (!screen.painted(*window)) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            throw BenchFailure(program.toStdString() + " never painted its window");
        QThread::usleep(500);
    }
    const qint64 painted = monotonicNs();

    QThread::msleep(RssAfterPaintMs);
    const std::optional<qint64> rss = residentKb(QString::number(process.processId()));
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (!rss)
        throw BenchFailure("cannot read the resident memory of " + program.toStdString());
    if (!mappedTimes)
        throw BenchFailure("cannot read the scheduler's counters of " + program.toStdString());
    return {double(mapped - start) / 1e6, double(painted - start) / 1e6, *rss, mappedTimes->cpuMs,
            mappedTimes->waitMs};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Time to the mapped window and resident memory of the tool against a "
                       "bare Qt window."));
    parser.addHelpOption();
    const QCommandLineOption quickOption(QStringLiteral("quick"),
                                         QStringLiteral("Smoke check: 3 runs of each."));
    const QCommandLineOption toolOption(
        QStringLiteral("tool"),
        QStringLiteral("The orvela program (default: $ORVELA_TOOL, else ../orvela beside this "
                       "program)."),
        QStringLiteral("PATH"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Counted runs of each (default 15)."),
                                        QStringLiteral("N"));
    parser.addOptions({quickOption, toolOption, runsOption});
    parser.process(app);

    Options options;
    options.tool = parser.isSet(toolOption)
                       ? parser.value(toolOption)
                       : programPath("ORVELA_TOOL", QStringLiteral("../orvela"));
    options.bareWindow = programPath("ORVELA_BARE_WINDOW", QStringLiteral("bare-window"));
    if (parser.isSet(quickOption) || qEnvironmentVariableIntValue("ORVELA_BENCH_QUICK") != 0)
        options.runs = 3;
    if (parser.isSet(runsOption))
        options.runs = std::max(1, parser.value(runsOption).toInt());
    for (const QString &program : {options.tool, options.bareWindow})
        if (!QFileInfo(program).isExecutable())
            throw BenchFailure("no program at " + program.toStdString() +
                               " (use --tool PATH or ORVELA_TOOL)");
    return options;
}

// The medians of one program's counted runs.
struct StartFigures
{
    double mappedMs;
    double paintedMs;
    double rssMiB;
    double mappedCpuMs;
    double mappedWaitMs;
    double minMappedMs;
    double maxMappedMs;
};

StartFigures medians(const std::vector<StartRun> &runs)
{
    std::vector<double> mapped, painted, rss, cpu, wait;
    for (const StartRun &run : runs) {
        mapped.push_back(run.mappedMs);
        painted.push_back(run.paintedMs);
        rss.push_back(double(run.rssKb) / 1024);
        cpu.push_back(run.mappedCpuMs);
        wait.push_back(run.mappedWaitMs);
    }
    return {median(mapped),
            median(painted),
            median(rss),
            median(cpu),
            median(wait),
            *std::min_element(mapped.begin(), mapped.end()),
            *std::max_element(mapped.begin(), mapped.end())};
}

int run(const QCoreApplication &app)
{
    const Options options = parseOptions(app);
    VirtualDisplay screen;
    std::printf("Start-up on Xvfb %s: %d runs of each, taking turns, after one warm-up run\n",
                qPrintable(screen.name()), options.runs);
    std::fflush(stdout);

    measureStart(screen, options.bareWindow);
    measureStart(screen, options.tool);
    const std::optional<qint64> stallBefore = cpuStallMicros();
    const qint64 wallBefore = monotonicNs();
    std::vector<StartRun> bareRuns, toolRuns;
    for (int i = 0; i < options.runs; ++i) {
        bareRuns.push_back(measureStart(screen, options.bareWindow));
        toolRuns.push_back(measureStart(screen, options.tool));
    }
    const std::optional<qint64> stallAfter = cpuStallMicros();
    const double wallMicros = double(monotonicNs() - wallBefore) / 1e3;

    const StartFigures bare = medians(bareRuns);
    const StartFigures tool = medians(toolRuns);
    const double mappedRatio = tool.mappedMs / bare.mappedMs;
    const double rssGap = tool.rssMiB - bare.rssMiB;
    const bool mappedMet = mappedRatio <= MappedRatioTarget;
    const bool rssMet = rssGap <= RssGapTargetMiB;

    std::printf("\n%-46s %10s  %s\n", "figure (medians)", "measured", "target");
    std::printf("%-46s %7.1f ms   (runs %.1f .. %.1f ms)\n",
                "bare Qt window: start -> window mapped", bare.mappedMs, bare.minMappedMs,
                bare.maxMappedMs);
    std::printf("%-46s %7.1f ms   (runs %.1f .. %.1f ms)\n", "orvela: start -> window mapped",
                tool.mappedMs, tool.minMappedMs, tool.maxMappedMs);
    std::printf("%-46s %7.2f x    <= %.1f x  %s\n", "orvela / bare window, window mapped",
                mappedRatio, MappedRatioTarget, verdict(mappedMet));
    std::printf("%-46s %7.1f MiB\n", "bare Qt window: resident memory (VmRSS)", bare.rssMiB);
    std::printf("%-46s %7.1f MiB\n", "orvela: resident memory (VmRSS)", tool.rssMiB);
    std::printf("%-46s %+7.1f MiB  <= %.1f MiB  %s\n", "orvela - bare window, resident memory",
                rssGap, RssGapTargetMiB, verdict(rssMet));

    std::printf("\nfor reading the times (no target):\n");
    std::printf("%-46s %7.1f ms   (orvela %.1f ms, %.2f x)\n",
                "start -> first paint, bare Qt window", bare.paintedMs, tool.paintedMs,
                tool.paintedMs / bare.paintedMs);
    std::printf("%-46s %7.1f ms   (orvela %.1f ms, %.2f x)\n",
                "main thread's CPU up to mapped, bare window", bare.mappedCpuMs, tool.mappedCpuMs,
                tool.mappedCpuMs / bare.mappedCpuMs);
    std::printf("%-46s %7.1f ms   (orvela %.1f ms)\n", "main thread waiting for a CPU, bare window",
                bare.mappedWaitMs, tool.mappedWaitMs);
    if (stallBefore && stallAfter && wallMicros > 0)
        std::printf("%-46s %7.0f %%   (some task waiting for a CPU, machine-wide)\n",
                    "CPU pressure during the counted runs",
                    100.0 * double(*stallAfter - *stallBefore) / wallMicros);

    if (mappedMet && rssMet)
        std::printf("\nBoth targets met.\n");
    else if (!mappedMet && !rssMet)
        std::printf("\nBoth targets missed: the mapped window and the resident memory.\n");
    else if (!mappedMet)
        std::printf("\nMissed: the mapped window (%.2f x, target <= %.1f x); the resident memory "
                    "is within its target.\n",
                    mappedRatio, MappedRatioTarget);
    else
        std::printf("\nMissed: the resident memory (%+.1f MiB, target <= %.1f MiB); the mapped "
                    "window is within its target.\n",
                    rssGap, RssGapTargetMiB);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(app);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        return 1;
    }
}
