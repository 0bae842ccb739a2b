// SPDX-License-Identifier: MIT
#include "survey/surveyreport.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace {

// Millimetres and milliseconds to the hundredth, ratios to the thousandth:
// finer than any reading tells.
QString number(double value, int decimals = 2)
{
    // The 'f' format never falls back to an exponent, and QString::number ignores the system's
    // locale, so a French machine still writes a point: 1234.567 gives 1234.57, with no comma that
    // a CSV reader would take for a new column.
    return QString::number(value, 'f', decimals);
}

// A missing value becomes an empty text, not a skipped one: its comma is still written, so the
// columns after it keep their place.
QString cell(const std::optional<double> &value, int decimals = 2)
{
    return value ? number(*value, decimals) : QString();
}

// The key stays in the object with a null, so a script can tell a missing figure from a measured
// 0. Unlike the CSV cells, a value present is passed on without rounding.
QJsonValue json(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The 95 % ellipse's half-axes, and its long axis's direction from +x
// towards +y.
std::optional<double> majorOf(const std::optional<TSurveyEllipse> &e)
{
    return e ? std::optional<double>(e->semiMajorMm) : std::nullopt;
}

std::optional<double> minorOf(const std::optional<TSurveyEllipse> &e)
{
    return e ? std::optional<double>(e->semiMinorMm) : std::nullopt;
}

std::optional<double> angleOf(const std::optional<TSurveyEllipse> &e)
{
    return e ? std::optional<double>(e->angleDeg) : std::nullopt;
}

// Every line ends with a newline, the last one too. The callers put the header in first, so an
// empty survey still gives a header line and not an empty file.
QByteArray csvLines(const QStringList &lines)
{
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace

// Walks the points, then each point's readings in the order they are held. A point without
// readings writes no line but keeps its number: with three points and the second one empty, the
// lines are numbered 1 and 3.
QByteArray surveyReadingsCsv(const std::vector<TSurveyPoint> &points)
{
    // The names here and the cells built in the loop are matched by position alone: a column
    // added, moved or dropped in one must be changed in the other.
    QStringList lines{QStringLiteral("point,true_x_mm,true_y_mm,x_mm,y_mm,reply_a_ms,reply_b_ms")};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TSurveyPoint &point = points[i];
        for (const TSurveyReading &reading : point.readings) {
            // The true position is plain and goes through number(); the measured position and the
            // reply times may be missing and go through cell(). A reading that placed nothing thus
            // still has its line, with x_mm and y_mm empty.
            lines << QStringList{QString::number(i + 1),        number(point.trueMm.x()),
                                 number(point.trueMm.y()),      cell(xOf(reading.positionMm)),
                                 cell(yOf(reading.positionMm)), cell(reading.replyTimes.msA),
                                 cell(reading.replyTimes.msB)}
                         .join(QLatin1Char(','));
        }
    }
    return csvLines(lines);
}

// One line a point, whether it was measured or not. Numbers follow the points' positions in
// `figures` and take no list of their own, unlike surveyPointsArray().
QByteArray surveyPointsCsv(const TSurveyFigures &figures)
{
    QStringList lines{QStringLiteral(
        "point,true_x_mm,true_y_mm,asked,placed,availability,mean_x_mm,mean_y_mm,bias_x_mm,"
        "bias_y_mm,rms_error_mm,sd_x_mm,sd_y_mm,ellipse95_major_mm,ellipse95_minor_mm,"
        "ellipse95_angle_deg,spread_ratio")};
    for (std::size_t i = 0; i < figures.points.size(); ++i) {
        const TSurveyPointFigures &point = figures.points[i];
        // Seventeen cells, in the header's order. The counts are written as whole numbers, and the
        // two ratios with three decimals: 2 placed of 3 asked reads 0.667. The three ellipse cells
        // come from one optional ellipse, so they are filled or empty together.
        lines << QStringList{QString::number(i + 1),         number(point.trueMm.x()),
                             number(point.trueMm.y()),       QString::number(point.asked),
                             QString::number(point.placed),  cell(point.availability, 3),
                             cell(xOf(point.meanMm)),        cell(yOf(point.meanMm)),
                             cell(xOf(point.biasMm)),        cell(yOf(point.biasMm)),
                             cell(point.rmsErrorMm),         cell(xOf(point.sdMm)),
                             cell(yOf(point.sdMm)),          cell(majorOf(point.ellipse95)),
                             cell(minorOf(point.ellipse95)), cell(angleOf(point.ellipse95)),
                             cell(point.spreadRatio, 3)}
                     .join(QLatin1Char(','));
    }
    return csvLines(lines);
}

// Builds the array that both surveyPointsJson() and surveyReportJson() write, so the two agree on
// every key.
QJsonArray surveyPointsArray(const TSurveyFigures &figures, const std::vector<int> &numbers)
{
    QJsonArray points;
    for (std::size_t i = 0; i < figures.points.size(); ++i) {
        const TSurveyPointFigures &point = figures.points[i];
        // QJsonObject keeps its keys sorted by name, so the order written here does not reach the
        // text: readers must look figures up by key. A point beyond the end of `numbers` falls
        // back to its own position: numbers {4, 7} for three points give 4, 7 and 3.
        points.append(QJsonObject{
            {QStringLiteral("point"), i < numbers.size() ? numbers[i] : int(i + 1)},
            {QStringLiteral("true_x_mm"), point.trueMm.x()},
            {QStringLiteral("true_y_mm"), point.trueMm.y()},
            {QStringLiteral("asked"), point.asked},
            {QStringLiteral("placed"), point.placed},
            {QStringLiteral("availability"), json(point.availability)},
            {QStringLiteral("mean_x_mm"), json(xOf(point.meanMm))},
            {QStringLiteral("mean_y_mm"), json(yOf(point.meanMm))},
            {QStringLiteral("bias_x_mm"), json(xOf(point.biasMm))},
            {QStringLiteral("bias_y_mm"), json(yOf(point.biasMm))},
            {QStringLiteral("rms_error_mm"), json(point.rmsErrorMm)},
            {QStringLiteral("sd_x_mm"), json(xOf(point.sdMm))},
            {QStringLiteral("sd_y_mm"), json(yOf(point.sdMm))},
            {QStringLiteral("ellipse95_major_mm"), json(majorOf(point.ellipse95))},
            {QStringLiteral("ellipse95_minor_mm"), json(minorOf(point.ellipse95))},
            {QStringLiteral("ellipse95_angle_deg"), json(angleOf(point.ellipse95))},
            {QStringLiteral("spread_ratio"), json(point.spreadRatio)},
        });
    }
    return points;
}

// The table's counts are plain integers; the other figures go through json() and become null when
// there is nothing to work them out from, as before the first reading.
QJsonObject surveyTableObject(const TSurveyFigures &figures)
{
    return QJsonObject{
        {QStringLiteral("points"), figures.pointCount},
        {QStringLiteral("asked"), figures.asked},
        {QStringLiteral("placed"), figures.placed},
        {QStringLiteral("availability"), json(figures.availability)},
        {QStringLiteral("mean_error_x_mm"), json(xOf(figures.meanErrorMm))},
        {QStringLiteral("mean_error_y_mm"), json(yOf(figures.meanErrorMm))},
        {QStringLiteral("rms_error_mm"), json(figures.rmsErrorMm)},
        {QStringLiteral("cep_mm"), json(figures.cepMm)},
        {QStringLiteral("ce95_mm"), json(figures.ce95Mm)},
        {QStringLiteral("mean_reply_a_ms"), json(figures.meanReplyMsA)},
        {QStringLiteral("mean_reply_b_ms"), json(figures.meanReplyMsB)},
    };
}

// An array at the top level, one object a point, numbered from 1 since no `numbers` is passed.
QByteArray surveyPointsJson(const TSurveyFigures &figures)
{
    return QJsonDocument(surveyPointsArray(figures)).toJson();
}

QByteArray surveyTableJson(const TSurveyFigures &figures)
{
    return QJsonDocument(surveyTableObject(figures)).toJson();
}

// `numbers` reaches the points alone: the table's figures do not depend on how the points are
// named.
QByteArray surveyReportJson(const TSurveyFigures &figures, const std::vector<int> &numbers)
{
    // In the text "points" comes before "table", because QJsonObject sorts its keys.
    const QJsonObject report{
        {QStringLiteral("table"), surveyTableObject(figures)},
        {QStringLiteral("points"), surveyPointsArray(figures, numbers)},
    };
    return QJsonDocument(report).toJson();
}
