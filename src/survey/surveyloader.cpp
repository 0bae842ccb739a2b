// SPDX-License-Identifier: MIT
#include "survey/surveyloader.h"

#include "base/errors.h"
#include "base/filewriter.h"
#include "survey/surveyfile.h"
#include "survey/surveypoints.h"

#include <QDir>

namespace {
const QString PointsTooLarge = QStringLiteral("Le fichier de points %1 est trop grand");

TSurveyLoader::Result pointsOf(const QString &path)
{
    // One byte past the limit tells a file that is too large from one that
    // just fits.
    const QByteArray bytes = readFileHead(path, MostSurveyFileBytes + 1);
    if (bytes.size() > MostSurveyFileBytes)
        throw EAppError(PointsTooLarge.arg(QDir::toNativeSeparators(path)));
    return {TSurveyTally(loadSurveyPoints(bytes)), 0, 0};
}

TSurveyLoader::Result surveyOf(const QString &path)
{
    TSavedSurvey survey = readSavedSurvey(path);
    std::vector<QPointF> points;
    points.reserve(survey.points.size());
    for (const TSurveyPoint &point : survey.points)
        points.push_back(point.trueMm);
    // Tallied in the order the window takes readings of points measured one
    // after the other, so that a survey opened again has its figures of
    // before.
    TSurveyLoader::Result result{TSurveyTally(points), survey.nextPoint, survey.readingsPerPoint};
    for (std::size_t i = 0; i < survey.points.size(); ++i) {
        for (const TSurveyReading &reading : survey.points[i].readings)
            result.tally.add(int(i), reading);
    }
    return result;
}
} // namespace

TSurveyLoader::TSurveyLoader(QObject *parent) : QObject(parent)
{}

TSurveyLoader::~TSurveyLoader() = default;

void TSurveyLoader::loadSurvey(const QString &path)
{
    start(path, true);
}

void TSurveyLoader::loadPoints(const QString &path)
{
    start(path, false);
}

void TSurveyLoader::start(const QString &path, bool survey)
{
    auto load = std::make_shared<Load>();
    load->path = path;
    load->survey = survey;
    // Nothing raised on the thread may leave it: it goes back with the result.
    m_run.start(
        [load] {
            try {
                load->result = load->survey ? surveyOf(load->path) : pointsOf(load->path);
            } catch (...) {
                load->failure = std::current_exception();
            }
        },
        [this, load] {
            m_done = load;
            Q_EMIT loaded(load->path);
        });
}

void TSurveyLoader::cancel()
{
    // A file is read whole; its result is dropped.
    m_run.cancel();
}

TSurveyLoader::Result TSurveyLoader::take()
{
    const std::shared_ptr<Load> done = std::exchange(m_done, nullptr);
    if (!done)
        return {};
    if (done->failure)
        std::rethrow_exception(done->failure);
    return std::move(done->result);
}
