// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/readingfeed.h"
#include "session/session.h"
#include "survey/survey.h"
#include "survey/surveymodel.h"

#include <QPointF>

#include <optional>
#include <vector>

// What a published reading tells a survey: where it placed the target, if
// anywhere, and each beacon's reply time. Nothing for a reading the
// operator stopped: it says nothing of the beacons.
std::optional<TSurveyReading> surveyReadingOf(const TPlacedReading &placed);

// A survey gathered again from a recorded session: each "Mesurer le point"
// the session marks gives its point the readings that end after it, as many
// as the mark says, and a point marked again starts over, as in the window;
// the survey window closed ends the point taking readings. The points are a
// points file's, every one of them, measured or not; or, without a file,
// those the marks name, in the order of their numbers. The survey model
// keeps the readings and the figures, as it does for the window.
class TSurveyMarks
{
public:
    // `points`: the points file's, in its order; empty for the marks' own.
    explicit TSurveyMarks(std::vector<QPointF> points = {});

    // Raises EAppError, in French, for a mark whose point the points file
    // does not hold, or holds elsewhere on the table.
    void mark(const TSessionMark &mark);
    void take(const TSurveyReading &reading);
    // The survey window closed: the point taking readings takes no more.
    void surveyClosed();

    int markCount() const { return m_marks; }
    TSurveyModel &model() { return m_model; }
    const TSurveyModel &model() const { return m_model; }
    // Each point's number, from 1, in the order of the model's points: the
    // file's order, or the marks' numbers, with gaps where no mark named one.
    const std::vector<int> &numbers() const { return m_numbers; }

private:
    bool m_fromFile;
    TSurveyModel m_model;
    std::vector<int> m_numbers; // rising
    int m_marks = 0;
};
