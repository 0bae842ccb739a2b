// SPDX-License-Identifier: MIT
// A large survey, 1000 points of 100 readings (the most a file keeps): how
// long each new reading takes the survey's model, and with its window, once
// the survey is full; and how long opening the saved survey holds the
// window's thread, the file read and tallied on the loader's thread.
#include "app/errorhold.h"
#include "app/survey/TSurveyPanel.h"
#include "benchsupport.h"
#include "settings/RzRegIniFile.h"
#include "survey/surveyfile.h"
#include "survey/surveyloader.h"
#include "survey/surveymodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <random>
#include <vector>

namespace {

constexpr int Points = 1000;
constexpr int ReadingsPerPoint = 100;
// Readings timed once the survey is full: the first point measured again.
constexpr int TimedReadings = 2000;
constexpr double TargetReadingMs = 1.0;
constexpr double TargetOpenMs = 50.0;

// The window's thread's own CPU time, in ms: what the work costs, whatever
// else the machine runs meanwhile.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const std::size_t at =
        std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
    return values[at];
}

// Readings scattered by a few millimetres about their point, one in twenty
// placing nothing, replies after about 20 and 40 ms.
class Readings
{
public:
    TSurveyReading at(QPointF truth)
    {
        TSurveyReading reading;
        if (m_fail(m_random) > 0)
            reading.positionMm = truth + QPointF(m_mm(m_random), m_mm(m_random));
        reading.replyTimes = {20.0 + m_ms(m_random), 40.0 + m_ms(m_random)};
        return reading;
    }

private:
    std::mt19937 m_random{20261218};
    std::normal_distribution<double> m_mm{1.5, 4.0};
    std::normal_distribution<double> m_ms{0.0, 1.5};
    std::uniform_int_distribution<int> m_fail{0, 19};
};

std::vector<QPointF> gridOf(int count)
{
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(100.0 + 70.0 * (i % 40), 100.0 + 70.0 * (i / 40));
    return points;
}

void fill(TSurveyModel &model, Readings &readings)
{
    model.setPoints(gridOf(Points));
    for (int i = 0; i < Points; ++i) {
        model.choosePoint(i);
        model.measure(ReadingsPerPoint);
        for (int j = 0; j < ReadingsPerPoint; ++j)
            model.take(readings.at(model.points()[std::size_t(i)].trueMm));
    }
}

// Each of TimedReadings readings taken into the full survey, in ms.
std::vector<double> timeReadings(TSurveyModel &model, Readings &readings)
{
    std::vector<double> each;
    each.reserve(TimedReadings);
    for (int i = 0; i < TimedReadings; ++i) {
        if (!model.collecting()) {
            model.choosePoint((i / ReadingsPerPoint) % Points);
            model.measure(ReadingsPerPoint);
        }
        const TSurveyReading reading =
            readings.at(model.points()[std::size_t(model.currentPoint())].trueMm);
        const double before = threadMs();
        model.take(reading);
        each.push_back(threadMs() - before);
    }
    return each;
}

void printReadings(const char *name, const std::vector<double> &each)
{

    const double worst = *std::max_element(each.begin(), each.end());
    std::printf("%-34s %8.4f %8.4f %8.4f  target: well under %.0f ms  %s\n", name,
                percentile(each, 0.5), percentile(each, 0.99), worst, TargetReadingMs,
                verdict(worst < TargetReadingMs));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Each figure as soon as it is known.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    try {
        if (!home.isValid())
            throw BenchFailure("no temporary folder");
        std::printf("a survey of %d points x %d readings\n", Points, ReadingsPerPoint);
        std::printf("%-34s %8s %8s %8s\n", "per reading (ms of CPU)", "p50", "p99", "max");

        Readings readings;
        TSurveyModel bare;
        fill(bare, readings);
        printReadings("the model alone", timeReadings(bare, readings));

        TRzRegIniFile store;
        TErrorHold errors;
        TSurveyModel model;
        TSurveyPanel panel(model, store, errors, nullptr);
        panel.show();
        fill(model, readings);
        QCoreApplication::processEvents();
        printReadings("the model and its window", timeReadings(model, readings));

        // The survey saved whole, then opened in the window again.
        while (model.collecting())
            model.take(readings.at(model.points()[std::size_t(model.currentPoint())].trueMm));
        const QString path = home.filePath(QStringLiteral("releve.json"));
        writeSavedSurvey(path, model.saved(ReadingsPerPoint));
        std::printf("the file: %.1f MB\n", double(QFileInfo(path).size()) / 1e6);

        TSurveyLoader loader;
        QElapsedTimer clock;
        double startMs = 0.0;
        double adoptMs = 0.0;
        QEventLoop loop;
        QObject::connect(&loader, &TSurveyLoader::loaded, &loop, [&] {
            const double before = threadMs();
            TSurveyLoader::Result result = loader.take();
            model.adopt(std::move(result.tally), result.nextPoint);
            adoptMs = threadMs() - before;
            loop.quit();
        });
        clock.start();
        const double before = threadMs();
        loader.loadSurvey(path);
        startMs = threadMs() - before;
        loop.exec();
        const double wholeMs = double(clock.nsecsElapsed()) / 1e6;
        const double blocked = std::max(startMs, adoptMs);
        std::printf(
            "opening it (ms of CPU): the window's thread held at most %.1f ms at a time (start "
            "%.1f ms, taking the result %.1f ms), the whole open %.0f ms  target: under "
            "%.0f ms  %s\n",
            blocked, startMs, adoptMs, wholeMs, TargetOpenMs, verdict(blocked < TargetOpenMs));
        if (model.figures().asked != Points * ReadingsPerPoint)
            throw BenchFailure("the survey opened with other readings");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_survey: %s\n", e.what());
        return 1;
    }
    return 0;
}
