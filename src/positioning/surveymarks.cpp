// SPDX-License-Identifier: MIT
#include "positioning/surveymarks.h"

#include "base/errors.h"

#include <cmath>

namespace {
// Rebuilds a survey by replaying a session's marks and readings in their order. mark selects a
// point, empties it and sets how many readings it expects; take then adds to that point until the
// count runs out. points and numbers walk the same map, so their entries match index by index.
const QString NotInFile =
    QStringLiteral("Le fichier des points n'a pas de point %1 : la session le mesure");
const QString Elsewhere = QStringLiteral("La session mesure le point %1 en (%2 ; %3) mm, le "
                                         "fichier des points le place en (%4 ; %5) mm");
// Farther apart than this, the session and the file speak of different
// points; nearer, of one point written with other decimals.
constexpr double SamePointMm = 0.5;

std::optional<QPointF> finitePosition(const std::optional<QPointF> &mm)
{
    if (mm && std::isfinite(mm->x()) && std::isfinite(mm->y()))
        return mm;
    return std::nullopt;
}

QString mmText(double value)
{
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}
} // namespace

std::optional<TSurveyReading> surveyReadingOf(const TPlacedReading &placed)
{
    const TReading &reading = placed.reading;
    // Any other end is kept, even without a position, so it counts as asked and lowers the point's
    // availability.
    if (reading.end == TReadingEnd::Stopped)
        return std::nullopt;
    return TSurveyReading{finitePosition(placed.mm),
                          TReplyTimes{reading.replyMsA, reading.replyMsB}};
}

TSurveyMarks::TSurveyMarks(std::vector<QPointF> points) : m_fromFile(!points.empty())
{
    for (std::size_t i = 0; i < points.size(); ++i)
        m_points[int(i) + 1].trueMm = points[i];
}

void TSurveyMarks::mark(const TSessionMark &mark)
{
    const QPointF at(mark.xMm, mark.yMm);
    if (m_fromFile) {
        // Both checks throw before any member changes, so a refused mark leaves the current point
        // and its remaining count as they were.
        const auto found = m_points.find(mark.point);
        if (found == m_points.end())
            throw EAppError(NotInFile.arg(mark.point));
        const QPointF inFile = found->second.trueMm;
        if (std::hypot(inFile.x() - at.x(), inFile.y() - at.y()) > SamePointMm)
            throw EAppError(
                Elsewhere.arg(mark.point)
                    .arg(mmText(at.x()), mmText(at.y()), mmText(inFile.x()), mmText(inFile.y())));
    }
    TSurveyPoint &marked = m_points[mark.point];
    // The file's position wins: a point filed at x = 100 and marked at 100.3 passes the check and
    // stays at 100.
    marked.trueMm = m_fromFile ? marked.trueMm : at;
    // Measured again from scratch, as the window does.
    marked.readings.clear();
    // Inserting into a std::map does not move its entries, so this pointer holds while later marks
    // add points.
    m_current = &marked;
    m_remaining = mark.readings;
    ++m_marks;
}

void TSurveyMarks::take(const TSurveyReading &reading)
{
    // Readings before the first mark, or past the number it announced, belong to no point.
    if (!m_current || m_remaining == 0)
        return;
    m_current->readings.push_back(reading);
    --m_remaining;
}

std::vector<int> TSurveyMarks::numbers() const
{
    std::vector<int> all;
    all.reserve(m_points.size());
    for (const auto &entry : m_points)
        all.push_back(entry.first);
    return all;
}

std::vector<TSurveyPoint> TSurveyMarks::points() const
{
    std::vector<TSurveyPoint> all;
    all.reserve(m_points.size());
    for (const auto &[number, point] : m_points)
        all.push_back(point);
    return all;
}
