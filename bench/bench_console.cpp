// SPDX-License-Identifier: MIT
// Appends lines to a full console and reports the rate, and the cost per line
// at the start (the view filling up) against the end (every append trims).

#include "console/qvConsole.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int TotalLines = 100000;
constexpr int ViewLines = 1000;

struct Run
{
    double linesPerSecond;
    double firstMicros; // per line, first ViewLines appends
    double lastMicros;  // per line, last ViewLines appends
};

Run appendLines(TPrefixType prefix)
{
    TqvConsole console;
    console.resize(640, 480);
    console.setMaxLines(ViewLines);
    console.setPrefix(prefix);
    console.show();
    QApplication::processEvents();

    // Each batch of lines is timed with the event-loop pass that follows it,
    // in which the console brings its queued lines into view.
    QElapsedTimer total;
    QElapsedTimer batch;
    qint64 firstNs = 0;
    qint64 lastNs = 0;
    total.start();
    for (int i = 0; i < TotalLines; i += ViewLines) {
        batch.start();
        for (int j = i; j < i + ViewLines; ++j)
            console.AddLineFmt(QStringLiteral("[RxA] %.2x"), {j & 0xFF});
        QApplication::processEvents();
        if (i == 0)
            firstNs = batch.nsecsElapsed();
        if (i + ViewLines >= TotalLines)
            lastNs = batch.nsecsElapsed();
    }
    const qint64 totalNs = total.nsecsElapsed();
    if (console.lines().size() != ViewLines) {
        std::fprintf(stderr, "view holds %lld lines, expected %d\n",
                     static_cast<long long>(console.lines().size()), ViewLines);
        std::exit(1);
    }
    return {TotalLines * 1e9 / static_cast<double>(totalNs), firstNs / 1e3 / ViewLines,
            lastNs / 1e3 / ViewLines};
}

void report(const char *name, const Run &run)
{
    std::printf("%-12s %9.0f lines/s   first %d: %6.2f us/line   last %d: %6.2f us/line\n", name,
                run.linesPerSecond, ViewLines, run.firstMicros, ViewLines, run.lastMicros);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("%d lines appended to a console of MaxLines %d\n", TotalLines, ViewLines);
    report("ptNone", appendLines(ptNone));
    report("ptTime", appendLines(ptTime));
    report("ptDateTime", appendLines(ptDateTime));
    return 0;
}
