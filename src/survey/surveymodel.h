// SPDX-License-Identifier: MIT
#pragma once

#include "survey/surveyfile.h"
#include "survey/surveytally.h"

#include <QObject>
#include <QPointF>

#include <vector>

// A survey as its views share it, with no widget: the test points, the one
// to measure, the published readings collected into it ("Mesurer le
// point", then that many readings), and the figures kept up to date as each
// reading comes (TSurveyTally). The survey window, the field's marks and
// orvela-cli all drive one, and a view redraws what the signals name: a
// reading changes one point and the table, not the survey.
class TSurveyModel : public QObject
{
    Q_OBJECT

public:
    explicit TSurveyModel(QObject *parent = nullptr);

    void setGeometry(const TSurveyGeometry &geometry);
    const TSurveyGeometry &geometry() const { return m_tally.geometry(); }

    // New points, none measured, the first to measure next.
    void setPoints(const std::vector<QPointF> &points);
    // A survey tallied elsewhere (a file read on another thread), to go on
    // from `nextPoint` (-1: every point has readings). The geometry in force
    // here applies.
    void adopt(TSurveyTally tally, int nextPoint);
    // A point with no readings at `index`, the others moving up; the point
    // to measure keeps its point.
    void insertPoint(int index, QPointF trueMm);

    int pointCount() const { return m_tally.pointCount(); }
    const std::vector<TSurveyPoint> &points() const { return m_tally.points(); }
    const TSurveyFigures &figures() const { return m_tally.figures(); }
    const TSurveyPointFigures &pointFigures(int index) const { return m_tally.pointFigures(index); }
    // Points with at least one reading.
    int measuredPoints() const { return m_tally.measuredPoints(); }

    // The point to measure next, or -1 once every point has readings.
    int currentPoint() const { return m_current; }
    // The point to measure is taking readings.
    bool collecting() const { return m_remaining > 0; }
    int remaining() const { return m_remaining; }

    // The point to measure next, chosen to measure it again; not while a
    // point takes readings.
    void choosePoint(int index);
    // The point to measure takes the next `readings` readings, those of
    // before dropped: they were perhaps of a target not in place.
    void measure(int readings);
    // The same for the point `index` at once, at `trueMm`, whatever point
    // took readings: a recorded mark, as the window made it.
    void measurePoint(int index, QPointF trueMm, int readings);
    // The point taking readings takes no more: its survey has ended.
    void stopCollecting();
    // Every published reading; the point taking readings keeps it.
    void take(const TSurveyReading &reading);

    // The survey as a file keeps it.
    TSavedSurvey saved(int readingsPerPoint) const;

Q_SIGNALS:
    // The points were replaced, one was inserted, or the geometry changed
    // every point's predicted spread: every view starts again.
    void pointsReset();
    // One point's readings, and so its figures, changed.
    void pointChanged(int index);
    // The table's figures changed.
    void figuresChanged();
    // The point to measure, or whether it takes readings, changed.
    void currentChanged();
    // The reading just taken is the first since the point `index` was to be
    // measured: it and the ones after it, `readings` in all, are that
    // point's, truly at `trueMm`.
    void pointStarted(int index, QPointF trueMm, int readings);

private:
    TSurveyTally m_tally;
    int m_current = -1;
    int m_remaining = 0;
};
