// SPDX-License-Identifier: MIT
#include "app/plots/TErrorPlot.h"

#include "app/plots/THistogramPlot.h"
#include "app/plots/plotaxes.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace {
const QString Title = QStringLiteral("Écarts à la moyenne (mm)");
const QString CountName = QStringLiteral("Lectures");
const QString ExpectedName = QStringLiteral("Attendu");
constexpr int LargestBins = 20;
// Smooth at any width the window gives the plot.
constexpr int CurvePoints = 121;
constexpr int MostTicksX = 5;
constexpr int MostTicksY = 4;
constexpr double CurveWidth = 1.5;
constexpr int LegendGap = 12;
constexpr int LegendMark = 14;
} // namespace

TErrorPlot::TErrorPlot(TErrorHold &errors, QWidget *parent) : TPlotWidget(errors, Title, parent)
{}

QColor TErrorPlot::expectedColour()
{
    return {230, 120, 0};
}

void TErrorPlot::showRun(const std::vector<QPointF> &positionsMm,
                         const std::optional<TPredictedSpread> &predicted)
{
    m_histogram = errorHistogram(positionsMm, predicted, LargestBins, CurvePoints);
    update();
}

void TErrorPlot::paintPlot(QPainter &painter, const QRect &bounds) const
{
    const THistogram *bins = m_histogram ? &m_histogram->bins : nullptr;
    const TAxisRange x = bins ? TAxisRange{bins->low(), bins->high()} : TAxisRange{0.0, 1.0};
    double most = bins ? std::max(1, bins->largestCount()) : 1;
    if (m_histogram) {
        for (const QPointF &point : m_histogram->expected)
            most = std::max(most, point.y());
    }
    const TAxisRange y = roundedRange(0.0, most, 1.0, MostTicksY);
    const TPlotAxes frame(bounds, QFontMetrics(font()), x, {0.0, y.high}, MostTicksX, MostTicksY);
    frame.draw(painter, Title, CountName);
    if (!bins) {
        THistogramPlot::drawNoReading(painter, frame);
        return;
    }

    // The legend at the corner's right, the count beyond the bins left of it.
    QRect corner = frame.topRightBox();
    const bool expected = !m_histogram->expected.empty();
    if (expected) {
        painter.save();
        const int width = QFontMetrics(painter.font()).horizontalAdvance(ExpectedName);
        int right = corner.right();
        painter.setPen(Qt::black);
        painter.drawText(QRect(right - width, corner.top(), width, corner.height()),
                         Qt::AlignVCenter, ExpectedName);
        right -= width + 4;
        painter.setPen(QPen(expectedColour(), CurveWidth));
        const double middle = corner.center().y() + 0.5;
        painter.drawLine(QPointF(right - LegendMark, middle), QPointF(right, middle));
        corner.setRight(right - LegendMark - LegendGap);
        painter.restore();
    }
    THistogramPlot::drawBars(painter, frame, *bins, corner);
    if (!expected)
        return;
    // Over the bars.
    QPolygonF curve;
    for (const QPointF &point : m_histogram->expected)
        curve << frame.pixel(point.x(), point.y());
    painter.save();
    painter.setClipRect(frame.area());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(expectedColour(), CurveWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(curve);
    painter.restore();
}
