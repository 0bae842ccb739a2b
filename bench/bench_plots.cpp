// SPDX-License-Identifier: MIT
// The "Tracés" window showing its longest span, five minutes of readings at
// 20 a second, while readings keep coming at that pace: how long each frame
// takes, the reading's own work (the history, and the precision run's
// errors when a measurement runs) and the paint of the whole window.
#include "app/errorhold.h"
#include "app/mainform.h"
#include "app/plots/TPlotWidget.h"
#include "app/plots/TPlotsWindow.h"
#include "benchsupport.h"
#include "series/plotseries.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <random>
#include <vector>

namespace {

// Equal to PeriodS in milliseconds: a frame that takes longer than this falls behind readings
// coming at 20 a second.
constexpr double TargetFrameMs = 50.0;
constexpr double PeriodS = 0.05;
constexpr int WindowWidth = 1280;
constexpr int WindowHeight = 900;
// Odd, so that the median is a real middle sample: percentile() takes rank ceil(0.5 * 21) = 11,
// with ten values on either side.
constexpr int PlotSamples = 21;

// A target standing near the middle of the table, its readings scattered
// by a few millimetres, the tracker running, replies after about 20 and
// 40 ms.
class Readings
{
public:
    // Time here is simulated: each call moves it on by PeriodS, however long the frame really
    // took, so the history keeps its 50 ms spacing while the bench runs flat out.
    TPlotSample next()
    {
        TPlotSample sample;
        sample.timeS = m_timeS;
        const QPointF raw(1500.0 + m_mm(m_random), 1000.0 + m_mm(m_random));
        sample.rawMm = raw;
        sample.rawTimeS = m_timeS + 0.03;
        // Keeps 0.3 of the raw point's offset from the target: a raw x of 1510 gives a filtered x
        // of 1503.
        sample.filteredMm = QPointF(1500.0, 1000.0) + (raw - QPointF(1500.0, 1000.0)) * 0.3;
        sample.filteredTimeS = m_timeS + 0.04;
        sample.replyMsA = 20.0 + m_ms(m_random);
        sample.replyMsB = 40.0 + m_ms(m_random);
        m_timeS += PeriodS;
        return sample;
    }

private:
    // The fixed seed gives each scenario the same readings, as each one builds its own Readings.
    std::mt19937 m_random{20261218};
    std::normal_distribution<double> m_mm{0.0, 4.0};
    std::normal_distribution<double> m_ms{0.0, 1.5};
    double m_timeS = 1000.0;
};

// The calling thread's CPU time: the window's, apart from waiting for a CPU
// on a busy machine.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Nearest rank, on a copy, so the caller's values keep their order. With 600 values, 0.99 gives
// rank 594, index 593. The values must not be empty: the clamp needs at least one.
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

struct Scenario
{
    const char *name;
    bool errors;
};

} // namespace

int main(int argc, char **argv)
{
    try {
        QApplication app(argc, argv);
        TMainForm::initialiseApplication(app);
        // Any non-empty value selects the short run, "0" included. With 100 frames the p99 is the
        // second slowest frame.
        const bool quick = !qEnvironmentVariableIsEmpty("ORVELA_BENCH_QUICK");
        const int frames = quick ? 100 : 600;

        std::printf("the Tracés window at %d x %d px, span 5 min, %zu readings kept at 20 a "
                    "second, then %d more, each drawn in a frame of its own\n",
                    WindowWidth, WindowHeight, TPlotHistory::DefaultCapacity, frames);
        std::printf("%-30s %9s %9s %9s %9s %9s %9s  %s\n", "scenario (ms)", "work p50", "paint p50",
                    "frame p50", "frame p99", "frame max", "cpu max", "target: frame max <= 50 ms");
        const Scenario scenarios[] = {{"readings only", false},
                                      {"with the errors from the mean", true}};
        for (const Scenario &scenario : scenarios) {
            // Declared before the window that is given them, so they are destroyed after it.
            TErrorHold errors;
            TPlotHistory history;
            Readings readings;
            std::vector<QPointF> run;
            // Filled to capacity first, so that even the first timed frame draws a full history.
            for (std::size_t i = 0; i < history.capacity(); ++i) {
                const TPlotSample sample = readings.next();
                history.add(sample);
                run.push_back(*sample.rawMm);
            }
            TPlotsWindow window(history, errors, nullptr);
            auto *span = window.findChild<QComboBox *>(QStringLiteral("cbPlotSpan"));
            if (!span)
                throw BenchFailure("the window has no span to choose");
            span->setCurrentIndex(span->findText(QStringLiteral("5 min")));
            // A run as long as the history: the panel opened five minutes ago.
            const TPredictedSpread predicted{4.0, 4.0, 4.0 * std::sqrt(-2.0 * std::log(0.05))};
            // The predicted spread uses the 4 mm deviation that Readings scatters by. Its last
            // value is the radius holding 95 % of such points: 4 * sqrt(-2 ln 0.05), about 9.79
            // mm.
            if (scenario.errors)
                window.showRunErrors(run, predicted);
            window.resize(WindowWidth, WindowHeight);
            window.show();
            // The first paint lays the window out and loads the fonts.
            window.grab();

            std::vector<double> work;
            std::vector<double> paint;
            std::vector<double> frame;
            std::vector<double> frameCpu;
            QElapsedTimer clock;
            for (int i = 0; i < frames; ++i) {
                // Read before the work and again after the paint, so the CPU figure spans both.
                const double cpuStart = threadCpuMs();
                clock.start();
                const TPlotSample sample = readings.next();
                history.add(sample);
                window.followHistory();
                if (scenario.errors) {
                    // The run is never trimmed: it grows by one point a frame and is handed over
                    // whole each time, so this cost rises slightly as the frames go on.
                    run.push_back(*sample.rawMm);
                    window.showRunErrors(run, predicted);
                }
                const double workMs = double(clock.nsecsElapsed()) / 1e6;
                clock.start();
                // grab() renders the window and its children before it returns, so the paint falls
                // inside the timed span instead of waiting for the event loop.
                const QPixmap drawn = window.grab();
                const double paintMs = double(clock.nsecsElapsed()) / 1e6;
                if (drawn.isNull())
                    throw BenchFailure("the window drew nothing");
                work.push_back(workMs);
                paint.push_back(paintMs);
                frame.push_back(workMs + paintMs);
                frameCpu.push_back(threadCpuMs() - cpuStart);
                // Events left over from the frame are handled here, outside both timings.
                QCoreApplication::processEvents();
            }
            // The verdict rests on the slowest frame, so a single one over 50 ms misses the
            // target.
            const double worst = *std::max_element(frame.begin(), frame.end());
            std::printf("%-30s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f  %s\n", scenario.name,
                        percentile(work, 0.5), percentile(paint, 0.5), percentile(frame, 0.5),
                        percentile(frame, 0.99), worst,
                        *std::max_element(frameCpu.begin(), frameCpu.end()),
                        verdict(worst <= TargetFrameMs));

            // Where a frame's paint goes.
            for (TPlotWidget *plot : window.findChildren<TPlotWidget *>()) {
                // findChildren() also returns hidden plots, which add nothing to the window's
                // paint.
                if (!plot->isVisible())
                    continue;
                std::vector<double> each;
                for (int i = 0; i < PlotSamples; ++i) {
                    clock.start();
                    plot->grab();
                    each.push_back(double(clock.nsecsElapsed()) / 1e6);
                }
                std::printf("  %-28s %9.2f ms a paint (median of %d)\n",
                            qPrintable(plot->objectName()), percentile(each, 0.5), PlotSamples);
            }
        }
        // A missed target shows only in the printed verdict; the exit code is 1 only when an
        // exception ends the run.
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_plots: %s\n", e.what());
        return 1;
    }
}
