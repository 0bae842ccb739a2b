// SPDX-License-Identifier: MIT
// A survey's points file (x_mm,y_mm), as the survey window and orvela-cli
// read it: whatever it holds, the points read are as many as a survey takes
// and within the bounds, and written back as the same decimals they read
// again exactly.
#include "fuzzcheck.h"

#include "base/errors.h"
#include "survey/surveypoints.h"

#include <QLocale>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Fixed notation, as short as reads back exactly: the file takes no exponent.
QByteArray decimalText(double value)
{
    return QByteArray::number(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A file past the caller's cap never reaches the reader.
    if (size > std::size_t(MostSurveyFileBytes))
        return 0;
    std::vector<QPointF> points;
    try {
        points =
            loadSurveyPoints(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const EAppError &error) {
        FUZZ_CHECK(!error.message().isEmpty());
        return 0;
    }
    FUZZ_CHECK(!points.empty() && points.size() <= std::size_t(MostSurveyPoints));
    QByteArray csv = "x_mm,y_mm\n";
    for (const QPointF &point : points) {
        FUZZ_CHECK(std::abs(point.x()) <= MostSurveyMagnitude);
        FUZZ_CHECK(std::abs(point.y()) <= MostSurveyMagnitude);
        csv += decimalText(point.x()) + ',' + decimalText(point.y()) + '\n';
    }
    const std::vector<QPointF> again = loadSurveyPoints(csv);
    FUZZ_CHECK(again.size() == points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        FUZZ_CHECK(again[i].x() == points[i].x() && again[i].y() == points[i].y());
    return 0;
}
