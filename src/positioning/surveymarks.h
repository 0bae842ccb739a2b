// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/readingfeed.h"
#include "positioning/survey.h"
#include "session/session.h"

#include <QPointF>

#include <map>
#include <optional>
#include <vector>

// What a published reading tells a survey: where it placed the target, if
// anywhere, and each beacon's reply time. Nothing for a reading the
// operator stopped: it says nothing of the beacons.
std::optional<TSurveyReading> surveyReadingOf(const TPlacedReading &placed);

// A survey gathered again from a recorded session: each "Mesurer le point"
// the session marks gives its point the readings that end after it, as many
// as the mark says, and a point marked again starts over, as in the window.
// The points are a points file's, every one of them, measured or not; or,
// without a file, those the marks name, in the order of their numbers.
class TSurveyMarks
{
public:
    // `points`: the points file's, in its order; empty for the marks' own.
    explicit TSurveyMarks(std::vector<QPointF> points = {});

    // Raises EAppError, in French, for a mark whose point the points file
    // does not hold, or holds elsewhere on the table.
    void mark(const TSessionMark &mark);
    void take(const TSurveyReading &reading);

    int markCount() const { return m_marks; }
    std::vector<TSurveyPoint> points() const;
    // Each point's number, from 1, in the order of points(): the file's
    // order, or the marks' numbers, with gaps where no mark named one.
    std::vector<int> numbers() const;

private:
    bool m_fromFile;
    std::map<int, TSurveyPoint> m_points; // by number, from 1
    TSurveyPoint *m_current = nullptr;
    int m_remaining = 0;
    int m_marks = 0;
};
