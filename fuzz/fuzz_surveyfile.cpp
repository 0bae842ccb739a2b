// SPDX-License-Identifier: MIT
// A saved survey's file, as "Ouvrir" reads it: whatever it holds, the survey
// read keeps within the bounds the reader promises, and writes back as a
// file that reads again the same.
#include "fuzzcheck.h"

#include "base/errors.h"
#include "positioning/tableposes.h"
#include "survey/surveyfile.h"
#include "survey/surveyreport.h"
#include "survey/surveytally.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Each input goes through up to four stages: the parser turns the bytes into a TSavedSurvey or
// refuses them with an EAppError, then the survey is held against the limits, saved and parsed a
// second time, and fed to a tally whose figures go into a JSON report. The bounds come first, so
// the later stages work on a survey whose counts are already known to fit. The stages share
// nothing but that survey, which each takes by const reference. A refusal by the first parse is a
// normal outcome, while an exception from a later stage leaves the entry point and ends the run.
const QString Path = QStringLiteral("fuzz.orvela-survey");

// A NaN fails as well, because a comparison with it is false. The limit applies to both signs
// alike.
bool withinBounds(double value)
{
    return std::abs(value) <= MostSurveyMagnitude;
}

// An absent reply passes. One that is present may not be negative, unlike a coordinate.
bool replyWithinBounds(const std::optional<double> &ms)
{
    return !ms || (*ms >= 0.0 && *ms <= MostSurveyMagnitude);
}

void checkBounds(const TSavedSurvey &survey)
{
    FUZZ_CHECK(!survey.points.empty());
    FUZZ_CHECK(survey.points.size() <= std::size_t(MostSurveyPoints));
    FUZZ_CHECK(survey.readingsPerPoint >= 1 &&
               survey.readingsPerPoint <= MostSurveyReadingsPerPoint);
    // The size is cast to int so that -1 stays below it; against an unsigned size, -1 would turn
    // into a huge number and fail. With three points, the values accepted are -1 to 2.
    FUZZ_CHECK(survey.nextPoint >= -1 && survey.nextPoint < int(survey.points.size()));
    std::size_t readings = 0;
    for (const TSurveyPoint &point : survey.points) {
        FUZZ_CHECK(withinBounds(point.trueMm.x()) && withinBounds(point.trueMm.y()));
        FUZZ_CHECK(point.readings.size() <= std::size_t(MostSurveyReadingsPerPoint));
        readings += point.readings.size();
        for (const TSurveyReading &reading : point.readings) {
            if (reading.positionMm)
                FUZZ_CHECK(withinBounds(reading.positionMm->x()) &&
                           withinBounds(reading.positionMm->y()));
            FUZZ_CHECK(replyWithinBounds(reading.replyTimes.msA));
            FUZZ_CHECK(replyWithinBounds(reading.replyTimes.msB));
        }
    }
    // The whole file has a limit of its own besides the one per point, hence the sum over the
    // loop.
    FUZZ_CHECK(readings <= std::size_t(MostSurveyFileReadings));
}

// Exactly: QPointF's own == forgives a few last digits.
bool samePoint(QPointF a, QPointF b)
{
    return a.x() == b.x() && a.y() == b.y();
}

// Two absent positions are the same, and an absent one differs from any that is present, even (0,
// 0). The reply times compare without tolerance too.
bool sameReading(const TSurveyReading &a, const TSurveyReading &b)
{
    const bool samePosition = a.positionMm && b.positionMm ? samePoint(*a.positionMm, *b.positionMm)
                                                           : !a.positionMm && !b.positionMm;
    return samePosition && a.replyTimes.msA == b.replyTimes.msA &&
           a.replyTimes.msB == b.replyTimes.msB;
}

// The input's own bytes are not compared, since a file may be laid out differently from what the
// writer produces. What must match is the values after one trip and the bytes of two successive
// saves.
void checkRoundTrip(const TSavedSurvey &survey)
{
    const QByteArray bytes = savedSurveyBytes(survey);
    const TSavedSurvey again = parseSavedSurvey(bytes, Path);
    FUZZ_CHECK(again.readingsPerPoint == survey.readingsPerPoint);
    FUZZ_CHECK(again.nextPoint == survey.nextPoint);
    // This has to precede the loop, which indexes both lists with the same i; the check on the
    // readings' sizes below does the same for r.
    FUZZ_CHECK(again.points.size() == survey.points.size());
    for (std::size_t i = 0; i < survey.points.size(); ++i) {
        const TSurveyPoint &point = survey.points[i];
        const TSurveyPoint &read = again.points[i];
        FUZZ_CHECK(samePoint(read.trueMm, point.trueMm));
        FUZZ_CHECK(read.readings.size() == point.readings.size());
        for (std::size_t r = 0; r < point.readings.size(); ++r)
            FUZZ_CHECK(sameReading(read.readings[r], point.readings[r]));
    }
    // Written the same byte for byte, as a survey saved twice.
    FUZZ_CHECK(savedSurveyBytes(again) == bytes);
}

// Absent counts as finite: only a figure that is there can hold a NaN or an infinity. The
// overloads let checkFigures() treat numbers, points and covariances alike.
bool finite(const std::optional<double> &value)
{
    return !value || std::isfinite(*value);
}

bool finite(const std::optional<QPointF> &value)
{
    return !value || (std::isfinite(value->x()) && std::isfinite(value->y()));
}

bool finite(const std::optional<TCovariance> &value)
{
    return !value ||
           (std::isfinite(value->xx) && std::isfinite(value->yy) && std::isfinite(value->xy));
}

// Opening a survey works out its figures at once and the export writes
// them: numbers within the bounds must give finite figures and valid JSON.
void checkFigures(const TSavedSurvey &survey)
{
    // The points keep the survey's order, so the index i given to the tally below names the same
    // point as in the survey.
    std::vector<QPointF> points;
    for (const TSurveyPoint &point : survey.points)
        points.push_back(point.trueMm);
    TSurveyTally tally(points);
    // The same poses serve for every input, so a failure depends on the survey's content alone.
    tally.setGeometry({nominalPoses(3000)});
    for (std::size_t i = 0; i < survey.points.size(); ++i) {
        for (const TSurveyReading &reading : survey.points[i].readings)
            tally.add(int(i), reading);
    }
    const TSurveyFigures &figures = tally.figures();
    FUZZ_CHECK(figures.pointCount == int(survey.points.size()));
    FUZZ_CHECK(figures.placed <= figures.asked);
    FUZZ_CHECK(finite(figures.availability) && finite(figures.meanErrorMm) &&
               finite(figures.errorCovarianceMm2) && finite(figures.rmsErrorMm) &&
               finite(figures.cepMm) && finite(figures.ce95Mm) && finite(figures.meanReplyMsA) &&
               finite(figures.meanReplyMsB));
    for (const TSurveyPointFigures &point : figures.points) {
        FUZZ_CHECK(point.placed <= point.asked);
        FUZZ_CHECK(finite(point.availability) && finite(point.meanMm) && finite(point.biasMm) &&
                   finite(point.rmsErrorMm) && finite(point.sdMm) && finite(point.covarianceMm2) &&
                   finite(point.spreadRatio));
        if (point.ellipse95)
            FUZZ_CHECK(std::isfinite(point.ellipse95->semiMajorMm) &&
                       std::isfinite(point.ellipse95->semiMinorMm) &&
                       std::isfinite(point.ellipse95->angleDeg));
    }
    // The parsed document is dropped, as only the error matters. JSON has no notation for NaN or
    // infinity, so a bare "nan" in the report would be caught here.
    QJsonParseError error;
    QJsonDocument::fromJson(surveyReportJson(figures), &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A file past the reader's cap never reaches the parser.
    if (size > std::size_t(MostSurveyFileSize))
        return 0;
    // Declared outside the try block so that the checks below, which no handler covers, can use
    // it.
    TSavedSurvey survey;
    try {
        survey = parseSavedSurvey(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                                  Path);
    } catch (const EAppError &error) {
        // Every refusal names the file.
        FUZZ_CHECK(error.message().contains(Path));
        return 0;
    }
    checkBounds(survey);
    checkRoundTrip(survey);
    checkFigures(survey);
    return 0;
}
