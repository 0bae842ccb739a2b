// SPDX-License-Identifier: MIT
#include "app/plots/TTimePlot.h"

#include "series/plotseries.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
const QString XTitle = QStringLiteral("Position x (mm)");
const QString YTitle = QStringLiteral("Position y (mm)");
const QString TimeName = QStringLiteral("Temps (s)");
const QString RawName = QStringLiteral("Brut");
const QString FilteredName = QStringLiteral("Filtré");
// A target standing still should not fill the plot with its noise.
constexpr double LeastSpanMm = 100.0;
constexpr double MarginShare = 0.05;
// The table before any reading: the default distance between the beacons.
constexpr double EmptyLowMm = 0.0;
constexpr double EmptyHighMm = 3000.0;
constexpr int MostTicksX = 7;
constexpr int MostTicksY = 5;
constexpr double DotSize = 3.0;
constexpr double LineWidth = 1.5;
constexpr int LegendGap = 12;
constexpr int LegendMark = 14;

// What falls in one pixel column.
struct Column
{
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool any() const { return low <= high; }
    void add(double value)
    {
        low = std::min(low, value);
        high = std::max(high, value);
    }
};
} // namespace

TTimePlot::TTimePlot(const TPlotHistory &history, TErrorHold &errors, Coordinate coordinate,
                     QWidget *parent)
    : TPlotWidget(errors, coordinate == Coordinate::X ? XTitle : YTitle, parent),
      m_history(history), m_coordinate(coordinate)
{}

QColor TTimePlot::rawColour()
{
    // The marker's red.
    return {220, 0, 0};
}

QColor TTimePlot::filteredColour()
{
    // The tracker's cyan, darker to read on white.
    return {0, 140, 200};
}

double TTimePlot::value(const QPointF &mm) const
{
    return m_coordinate == Coordinate::X ? mm.x() : mm.y();
}

TPlotAxes TTimePlot::axes(const QRect &bounds, double *endS) const
{
    const TPlotHistory &kept = history();
    double end = 0.0;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    if (!kept.empty()) {
        const TPlotSample &newest = kept.newest();
        // The newest position's moment comes after its request.
        end = std::max({newest.timeS, newest.rawMm ? newest.rawTimeS : newest.timeS,
                        newest.filteredMm ? newest.filteredTimeS : newest.timeS});
        for (std::size_t i = kept.firstWithin(windowSeconds()); i < kept.size(); ++i) {
            const TPlotSample &sample = kept.at(i);
            for (const std::optional<QPointF> &mm : {sample.rawMm, sample.filteredMm}) {
                if (mm) {
                    low = std::min(low, value(*mm));
                    high = std::max(high, value(*mm));
                }
            }
        }
    }
    if (endS)
        *endS = end;
    // A little room above and below, so that no value lies on the frame.
    const double margin = std::max(high - low, LeastSpanMm) * MarginShare;
    const TAxisRange y = low <= high
                             ? roundedRange(low - margin, high + margin, LeastSpanMm, MostTicksY)
                             : TAxisRange{EmptyLowMm, EmptyHighMm};
    return TPlotAxes(bounds, QFontMetrics(font()), {-windowSeconds(), 0.0}, y, MostTicksX,
                     MostTicksY);
}

QPointF TTimePlot::pixelAt(double timeS, double valueMm) const
{
    double end = 0.0;
    const TPlotAxes frame = axes(rect(), &end);
    return frame.pixel(timeS - end, valueMm);
}

void TTimePlot::paintPlot(QPainter &painter, const QRect &bounds) const
{
    double end = 0.0;
    const TPlotAxes frame = axes(bounds, &end);
    const QString title = m_coordinate == Coordinate::X ? XTitle : YTitle;
    frame.draw(painter, TimeName, title);

    const QRect area = frame.area();
    const int columns = area.width();
    const auto columnCount = std::size_t(columns);
    std::vector<Column> raw(columnCount);
    std::vector<Column> filtered(columnCount);
    // A column where the filtered line starts again (the tracker was off
    // in between).
    std::vector<bool> lineBreak(columnCount, false);
    bool broken = true;
    // The newest reading stands on the right edge itself: in the last column.
    const auto column = [&](double timeS) {
        const double x = std::floor(frame.xPixel(timeS - end)) - area.left();
        if (x < 0 || x > columns)
            return -1;
        return std::min(int(x), columns - 1);
    };
    const TPlotHistory &kept = history();
    for (std::size_t i = kept.firstWithin(windowSeconds()); i < kept.size(); ++i) {
        const TPlotSample &sample = kept.at(i);
        if (sample.rawMm) {
            const int at = column(sample.rawTimeS);
            if (at >= 0)
                raw[std::size_t(at)].add(frame.yPixel(value(*sample.rawMm)));
        }
        if (!sample.filteredMm) {
            broken = true;
            continue;
        }
        const int at = column(sample.filteredTimeS);
        if (at < 0)
            continue;
        filtered[std::size_t(at)].add(frame.yPixel(value(*sample.filteredMm)));
        if (broken)
            lineBreak[std::size_t(at)] = true;
        broken = false;
    }

    painter.save();
    painter.setClipRect(area.adjusted(1, 1, 0, 0));
    // The dots, sharp: one per pixel column, or a stroke from the lowest to
    // the highest that fell in it.
    painter.setPen(QPen(rawColour(), DotSize, Qt::SolidLine, Qt::SquareCap));
    for (int at = 0; at < columns; ++at) {
        const Column &here = raw[std::size_t(at)];
        if (!here.any())
            continue;
        const double x = area.left() + at + 0.5;
        if (here.high - here.low < 1.0)
            painter.drawPoint(QPointF(x, here.low));
        else
            painter.drawLine(QPointF(x, here.low), QPointF(x, here.high));
    }

    // The line over the dots, where the tracker took them apart.
    // Drawn as separate segments, whose round caps meet as round joins: as
    // one polyline of a few thousand points the smoothed wide pen is stroked
    // as one path, which took the raster engine some 25 ms a plot.
    bool anyFiltered = false;
    QPolygonF line;
    std::vector<QLineF> segments;
    const auto drawLine = [&] {
        if (line.size() == 1)
            painter.drawPoint(line.first());
        for (int i = 1; i < line.size(); ++i)
            segments.emplace_back(line[i - 1], line[i]);
        line.clear();
    };
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(filteredColour(), LineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int at = 0; at < columns; ++at) {
        const Column &here = filtered[std::size_t(at)];
        if (!here.any())
            continue;
        anyFiltered = true;
        if (lineBreak[std::size_t(at)])
            drawLine();
        const double x = area.left() + at + 0.5;
        line << QPointF(x, here.low);
        if (here.high > here.low)
            line << QPointF(x, here.high);
    }
    drawLine();
    painter.drawLines(segments.data(), int(segments.size()));
    painter.restore();

    // The legend names what is drawn.
    painter.save();
    const QRect box = frame.topRightBox();
    const QFontMetrics metrics(painter.font());
    int right = box.right();
    if (anyFiltered) {
        const int width = metrics.horizontalAdvance(FilteredName);
        painter.setPen(Qt::black);
        painter.drawText(QRect(right - width, box.top(), width, box.height()), Qt::AlignVCenter,
                         FilteredName);
        right -= width + 4;
        painter.setPen(QPen(filteredColour(), LineWidth));
        const double y = box.center().y() + 0.5;
        painter.drawLine(QPointF(right - LegendMark, y), QPointF(right, y));
        right -= LegendMark + LegendGap;
    }
    const int width = metrics.horizontalAdvance(RawName);
    painter.setPen(Qt::black);
    painter.drawText(QRect(right - width, box.top(), width, box.height()), Qt::AlignVCenter,
                     RawName);
    right -= width + 4 + int(DotSize);
    painter.setPen(QPen(rawColour(), DotSize, Qt::SolidLine, Qt::SquareCap));
    painter.drawPoint(QPointF(right + 0.5, box.center().y() + 0.5));
    painter.restore();
}
