// SPDX-License-Identifier: MIT
#include "survey/surveymodel.h"

// Steers a survey's readings into its points: measuring a point empties it and sets a countdown,
// and take() feeds that point until the countdown reaches zero, then moves on to a point without
// readings. A countdown above zero is what makes the model collect; otherwise readings are
// ignored. The figures are left to the tally, and the signals follow the change of state they
// report, save pointStarted, which comes before the first reading is added.
TSurveyModel::TSurveyModel(QObject *parent) : QObject(parent)
{}

void TSurveyModel::setGeometry(const TSurveyGeometry &geometry)
{
    m_tally.setGeometry(geometry);
    Q_EMIT pointsReset();
}

void TSurveyModel::setPoints(const std::vector<QPointF> &points)
{
    // The geometry lives in the tally, so it must be carried over before the tally is replaced.
    const TSurveyGeometry geometry = m_tally.geometry();
    m_tally = TSurveyTally(points);
    m_tally.setGeometry(geometry);
    m_current = points.empty() ? -1 : 0;
    m_remaining = 0;
    Q_EMIT pointsReset();
    Q_EMIT figuresChanged();
    Q_EMIT currentChanged();
}

void TSurveyModel::adopt(TSurveyTally tally, int nextPoint)
{
    const TSurveyGeometry geometry = m_tally.geometry();
    m_tally = std::move(tally);
    m_tally.setGeometry(geometry);
    // Checked against the adopted tally's own count, so this must come after the move; an index
    // outside it becomes -1.
    m_current = nextPoint >= 0 && nextPoint < pointCount() ? nextPoint : -1;
    m_remaining = 0;
    Q_EMIT pointsReset();
    Q_EMIT figuresChanged();
    Q_EMIT currentChanged();
}

void TSurveyModel::insertPoint(int index, QPointF trueMm)
{
    m_tally.insertPoint(index, trueMm);
    // Indexes from the inserted one on shift by one; a countdown under way so goes on for the same
    // point.
    if (m_current >= index)
        ++m_current;
    Q_EMIT pointsReset();
    Q_EMIT figuresChanged();
}

void TSurveyModel::choosePoint(int index)
{
    // The point taking readings keeps them until it has all of them.
    if (collecting() || index < 0 || index >= pointCount() || index == m_current)
        return;
    m_current = index;
    Q_EMIT currentChanged();
}

void TSurveyModel::measure(int readings)
{
    if (m_current < 0 || m_current >= pointCount() || readings <= 0)
        return;
    measurePoint(m_current, m_tally.point(m_current).trueMm, readings);
}

void TSurveyModel::measurePoint(int index, QPointF trueMm, int readings)
{
    if (index < 0 || index >= pointCount() || readings <= 0)
        return;
    // Read before the point is emptied: views hear of lost readings only if there were some.
    const bool hadReadings = !m_tally.point(index).readings.empty();
    const QPointF was = m_tally.point(index).trueMm;
    if (trueMm.x() != was.x() || trueMm.y() != was.y())
        m_tally.resetPoint(index, trueMm);
    else
        m_tally.clearPoint(index);
    // The countdown is simply replaced, so a point cut short here keeps the readings it already
    // had.
    m_current = index;
    m_remaining = readings;
    if (hadReadings) {
        Q_EMIT pointChanged(index);
        Q_EMIT figuresChanged();
    }
    Q_EMIT currentChanged();
}

void TSurveyModel::stopCollecting()
{
    if (!collecting())
        return;
    m_remaining = 0;
    Q_EMIT currentChanged();
}

void TSurveyModel::take(const TSurveyReading &reading)
{
    if (!collecting())
        return;
    const int index = m_current;
    if (m_tally.point(index).readings.empty())
        Q_EMIT pointStarted(index, m_tally.point(index).trueMm, m_remaining);
    m_tally.add(index, reading);
    if (--m_remaining == 0) {
        // On to the next point without readings, after this one and then
        // from the start; none left ends the survey.
        const int count = pointCount();
        int next = -1;
        // With 4 points and point 2 just done, it tries 3, 0, 1, then 2 itself, which now has
        // readings and is passed over.
        for (int step = 1; step <= count && next < 0; ++step) {
            const int candidate = (index + step) % count;
            if (m_tally.point(candidate).readings.empty())
                next = candidate;
        }
        m_current = next;
    }
    Q_EMIT pointChanged(index);
    Q_EMIT figuresChanged();
    if (m_remaining == 0)
        Q_EMIT currentChanged();
}

TSavedSurvey TSurveyModel::saved(int readingsPerPoint) const
{
    return {m_tally.points(), readingsPerPoint, m_current};
}
