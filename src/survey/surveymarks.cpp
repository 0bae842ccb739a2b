// SPDX-License-Identifier: MIT
#include "survey/surveymarks.h"

#include "base/errors.h"
#include "base/frenchdecimal.h"

#include <algorithm>
#include <cmath>

namespace {
// Turns published readings into survey readings and replays a session's marks into a survey model.
// A mark finds or inserts its point, then starts that point afresh in the model, which counts down
// the readings that follow through take(). The numbers and the model's points stay in step, so one
// index serves both, and a mark that is refused changes neither.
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
    return frenchDecimal(value, 1);
}
} // namespace

// A reading that placed nothing is still returned, without a position, so it uses up one of the
// readings its mark asked for.
std::optional<TSurveyReading> surveyReadingOf(const TPlacedReading &placed)
{
    const TReading &reading = placed.reading;
    if (reading.end == TReadingEnd::Stopped)
        return std::nullopt;
    return TSurveyReading{finitePosition(placed.mm),
                          TReplyTimes{reading.replyMsA, reading.replyMsB}};
}

TSurveyMarks::TSurveyMarks(std::vector<QPointF> points) : m_fromFile(!points.empty())
{
    for (std::size_t i = 0; i < points.size(); ++i)
        m_numbers.push_back(int(i) + 1);
    m_model.setPoints(points);
}

void TSurveyMarks::mark(const TSessionMark &mark)
{
    const QPointF at(mark.xMm, mark.yMm);
    // The index is the point's place if its number is known, else where it must go to keep the
    // numbers rising: with 2 and 5 held, a mark for 3 gives 1 and makes 2, 3, 5.
    const auto found = std::lower_bound(m_numbers.begin(), m_numbers.end(), mark.point);
    const int index = int(found - m_numbers.begin());
    const bool known = found != m_numbers.end() && *found == mark.point;
    if (m_fromFile) {
        if (!known)
            throw EAppError(NotInFile.arg(mark.point));
        const QPointF inFile = m_model.points()[std::size_t(index)].trueMm;
        // A straight-line distance: 0.4 mm off in x alone passes, 0.4 mm off in both x and y is
        // about 0.57 mm and is refused.
        if (std::hypot(inFile.x() - at.x(), inFile.y() - at.y()) > SamePointMm)
            throw EAppError(
                Elsewhere.arg(mark.point)
                    .arg(mmText(at.x()), mmText(at.y()), mmText(inFile.x()), mmText(inFile.y())));
    } else if (!known) {
        m_numbers.insert(found, mark.point);
        m_model.insertPoint(index, at);
    }
    // Measured again from scratch, as the window does; a file's point keeps
    // the file's position.
    const QPointF trueMm = m_fromFile ? m_model.points()[std::size_t(index)].trueMm : at;
    m_model.measurePoint(index, trueMm, mark.readings);
    ++m_marks;
}

void TSurveyMarks::take(const TSurveyReading &reading)
{
    m_model.take(reading);
}

void TSurveyMarks::surveyClosed()
{
    m_model.stopCollecting();
}
