// SPDX-License-Identifier: MIT
#pragma once

#include "survey/nearestrank.h"
#include "survey/runningspread.h"
#include "survey/survey.h"

#include <QPointF>

#include <optional>
#include <vector>

// A survey's points with their readings, and every figure of survey.h kept
// up to date as each reading comes: a reading updates its point's running
// sums and the table's, in time that does not grow with the readings the
// survey holds (the percentiles by a logarithm of them). Clearing a point
// takes its readings out of the table in proportion to what it held. No
// widget, no signal: TSurveyModel wraps it for the views, and a survey
// opened from a file is tallied on the reading thread.
class TSurveyTally
{
public:
    TSurveyTally();
    explicit TSurveyTally(const std::vector<QPointF> &points);

    // The beacons' poses and angle noise, for each point's predicted
    // spread: worked out again for every point.
    void setGeometry(const TSurveyGeometry &geometry);
    const TSurveyGeometry &geometry() const { return m_geometry; }

    int pointCount() const { return int(m_points.size()); }
    const std::vector<TSurveyPoint> &points() const { return m_points; }
    const TSurveyPoint &point(int index) const { return m_points[std::size_t(index)]; }

    // A point without readings, at `index` (0 to pointCount()).
    void insertPoint(int index, QPointF trueMm);
    // The point's readings dropped, and its true position made `trueMm`.
    void resetPoint(int index, QPointF trueMm);
    void clearPoint(int index);
    void add(int index, const TSurveyReading &reading);

    const TSurveyFigures &figures() const { return m_figures; }
    // Points with at least one reading.
    int measuredPoints() const { return m_measured; }
    const TSurveyPointFigures &pointFigures(int index) const
    {
        return m_figures.points[std::size_t(index)];
    }

private:
    // What a set of readings sums to: a point's, or the whole table's.
    struct Sums
    {
        int asked = 0;
        TRunningSpread errors; // position less the point's truth, placed readings
        double squares = 0.0;  // of the errors' lengths
        double replySumA = 0.0;
        double replySumB = 0.0;
        int replyCountA = 0;
        int replyCountB = 0;

        void add(const TSurveyReading &reading, const std::optional<QPointF> &error);
        void merge(const Sums &other);
    };

    void updatePoint(int index);
    void updateTable();
    void predictAt(int index);

    TSurveyGeometry m_geometry;
    std::vector<TSurveyPoint> m_points;
    std::vector<Sums> m_pointSums;
    // The variance (x and y summed) the geometry predicts at each point;
    // nothing where it predicts none.
    std::vector<std::optional<double>> m_predicted;
    Sums m_table;
    TNearestRank m_cep{50};
    TNearestRank m_ce95{95};
    TSurveyFigures m_figures;
    int m_measured = 0;
};
