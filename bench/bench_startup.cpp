// SPDX-License-Identifier: MIT
// How long the tool takes to show its window, against a bare Qt window of the
// same size (bare-window, built beside this program), and the tool's resident
// memory once started.
//
// Method: both programs run, one at a time and taking turns, as programs of
// their own on an Xvfb display started here, each with a throw-away
// XDG_CONFIG_HOME. This process watches the display through Xlib: the root
// window's map notifications tell when the program's window is mapped, and
// from then on two lines of its pixels, one across its middle and one down
// it, are read back every millisecond or so. Qt creates its windows with no
// background, so until the program paints, the window shows the root's black
// (Xvfb -br); the first read-back holding a pixel other than black is the
// first painted frame, since Qt flushes the whole window at once. The time
// counts from just before the program is started to that read-back, so it
// holds everything a user waits for: loading, start-up and the first paint;
// it is late by at most one read-back. Neither program is told anything or
// changed for the measure. The first run of each warms the caches and is not
// counted; the figure is the ratio of the medians. VmRSS is read from /proc
// half a second after the first paint.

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

constexpr double RatioTarget = 1.5;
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
    int runs = 9;
};

struct StartRun
{
    double mappedMs;
    double paintedMs;
    qint64 rssKb;
};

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
    return {double(mapped - start) / 1e6, double(painted - start) / 1e6, *rss};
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
        QStringLiteral("Time to the first painted window of the tool against a bare Qt window."));
    parser.addHelpOption();
    const QCommandLineOption quickOption(QStringLiteral("quick"),
                                         QStringLiteral("Smoke check: 3 runs of each."));
    const QCommandLineOption toolOption(
        QStringLiteral("tool"),
        QStringLiteral("The orvela program (default: $ORVELA_TOOL, else ../orvela beside this "
                       "program)."),
        QStringLiteral("PATH"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Counted runs of each (default 9)."),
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

int run(const QCoreApplication &app)
{
    const Options options = parseOptions(app);
    VirtualDisplay screen;
    std::printf("Start-up on Xvfb %s: %d runs of each, taking turns, after one warm-up run\n",
                qPrintable(screen.name()), options.runs);
    std::fflush(stdout);

    measureStart(screen, options.bareWindow);
    measureStart(screen, options.tool);
    std::vector<double> barePainted, toolPainted, bareMapped, toolMapped, bareRss, toolRss;
    for (int i = 0; i < options.runs; ++i) {
        const StartRun bare = measureStart(screen, options.bareWindow);
        const StartRun tool = measureStart(screen, options.tool);
        barePainted.push_back(bare.paintedMs);
        toolPainted.push_back(tool.paintedMs);
        bareMapped.push_back(bare.mappedMs);
        toolMapped.push_back(tool.mappedMs);
        bareRss.push_back(double(bare.rssKb));
        toolRss.push_back(double(tool.rssKb));
    }

    const double ratio = median(toolPainted) / median(barePainted);
    std::printf("\n%-44s %10s  %s\n", "figure (medians)", "measured", "target");
    std::printf("%-44s %7.1f ms   (mapped at %.1f ms)\n", "bare Qt window: start -> first paint",
                median(barePainted), median(bareMapped));
    std::printf("%-44s %7.1f ms   (mapped at %.1f ms; runs %.1f .. %.1f ms)\n",
                "orvela: start -> first paint", median(toolPainted), median(toolMapped),
                *std::min_element(toolPainted.begin(), toolPainted.end()),
                *std::max_element(toolPainted.begin(), toolPainted.end()));
    std::printf("%-44s %7.2f x    <= %.1f x  %s\n", "orvela / bare window, first paint", ratio,
                RatioTarget, verdict(ratio <= RatioTarget));
    std::printf("%-44s %7.1f MiB  (no target; bare window %.1f MiB)\n",
                "orvela resident memory (VmRSS) after start", median(toolRss) / 1024,
                median(bareRss) / 1024);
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
