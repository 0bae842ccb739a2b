// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <QRect>
#include <QString>

#include <vector>

class QFontMetrics;
class QPainter;

// The ticks of an axis over [low, high]: every multiple of a round step
// (1, 2 or 5 times a power of ten) inside it, at most about `most` of them.
struct TAxisTicks
{
    double step = 1.0;
    std::vector<double> values;
};
TAxisTicks axisTicks(double low, double high, int most);

// A tick's label with as many decimals as the step needs, a decimal comma
// and the minus sign: "−30", "2,5", "1500".
QString tickText(double value, double step);

// [low, high] widened to whole steps of a round size, at least `leastSpan`
// wide around its middle, for an axis that should not zoom in on noise.
struct TAxisRange
{
    double low = 0.0;
    double high = 1.0;
};
TAxisRange roundedRange(double low, double high, double leastSpan, int most);

// A plot's frame: the area the data is drawn in, what its edges stand for,
// and the texts around it (the vertical axis's name over its top-left
// corner, the horizontal axis's under it).
class TPlotAxes
{
public:
    // Lays the area out inside `bounds`, room left for the tick labels and
    // the axes' names in the font of `metrics`.
    TPlotAxes(const QRect &bounds, const QFontMetrics &metrics, TAxisRange x, TAxisRange y,
              int mostTicksX, int mostTicksY);

    QRect area() const { return m_area; }
    TAxisRange x() const { return m_x; }
    TAxisRange y() const { return m_y; }
    double xPixel(double value) const;
    double yPixel(double value) const;
    QPointF pixel(double xValue, double yValue) const { return {xPixel(xValue), yPixel(yValue)}; }

    // The white area, the grid at the ticks, the frame, the tick labels and
    // the axes' names.
    void draw(QPainter &painter, const QString &xName, const QString &yName) const;
    // A text in the top-right corner over the area (a legend, a count).
    QRect topRightBox() const;

private:
    QRect m_bounds;
    QRect m_area;
    TAxisRange m_x;
    TAxisRange m_y;
    TAxisTicks m_xTicks;
    TAxisTicks m_yTicks;
    int m_lineHeight = 0;
};
