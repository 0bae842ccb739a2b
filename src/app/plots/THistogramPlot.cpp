// SPDX-License-Identifier: MIT
#include "app/plots/THistogramPlot.h"

#include "app/plots/plotaxes.h"

#include <QPainter>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
const QString CountName = QStringLiteral("Lectures");
const QString OutsideText = QStringLiteral("Hors échelle : %1");
const QString NoReadingText = QStringLiteral("Aucune lecture");
constexpr int LargestBins = 24;
constexpr int MostTicksX = 5;
constexpr int MostTicksY = 4;
} // namespace

THistogramPlot::THistogramPlot(const TPlotHistory &history, TErrorHold &errors, const QString &name,
                               Quantity quantity, QWidget *parent)
    : TPlotWidget(errors, name, parent), m_history(history), m_name(name),
      m_quantity(std::move(quantity))
{}

QColor THistogramPlot::barColour()
{
    return {70, 110, 180};
}

std::optional<THistogram> THistogramPlot::histogram() const
{
    const TPlotHistory &kept = history();
    std::vector<double> values;
    for (std::size_t i = kept.firstWithin(windowSeconds()); i < kept.size(); ++i) {
        if (const std::optional<double> value = m_quantity(kept.at(i)))
            values.push_back(*value);
    }
    const std::optional<THistogramRange> range = histogramRange(values, LargestBins);
    if (!range)
        return std::nullopt;
    THistogram bins(range->low, range->high, range->bins);
    for (const double value : values)
        bins.add(value);
    return bins;
}

void THistogramPlot::paintPlot(QPainter &painter, const QRect &bounds) const
{
    const std::optional<THistogram> bins = histogram();
    const TAxisRange x = bins ? TAxisRange{bins->low(), bins->high()} : TAxisRange{0.0, 100.0};
    const double most = bins ? std::max(1, bins->largestCount()) : 1;
    const TAxisRange y = roundedRange(0.0, most, 1.0, MostTicksY);
    const TPlotAxes frame(bounds, QFontMetrics(font()), x, {0.0, y.high}, MostTicksX, MostTicksY);
    frame.draw(painter, m_name, CountName);
    if (!bins) {
        drawNoReading(painter, frame);
        return;
    }
    drawBars(painter, frame, *bins, frame.topRightBox());
}

void THistogramPlot::drawNoReading(QPainter &painter, const TPlotAxes &frame)
{
    painter.save();
    painter.setPen(Qt::gray);
    painter.drawText(frame.area(), Qt::AlignCenter, NoReadingText);
    painter.restore();
}

void THistogramPlot::drawBars(QPainter &painter, const TPlotAxes &frame, const THistogram &bins,
                              const QRect &outsideBox)
{
    painter.save();
    painter.setClipRect(frame.area());
    painter.setPen(QPen(Qt::white, 0));
    painter.setBrush(barColour());
    for (int bin = 0; bin < bins.binCount(); ++bin) {
        if (bins.count(bin) == 0)
            continue;
        const double left = frame.xPixel(bins.low() + bin * bins.binWidth());
        const double right = frame.xPixel(bins.low() + (bin + 1) * bins.binWidth());
        const double top = frame.yPixel(bins.count(bin));
        painter.drawRect(QRectF(QPointF(left, top), QPointF(right, frame.yPixel(0.0))));
    }
    painter.setClipping(false);
    const int outside = bins.below() + bins.above();
    if (outside > 0) {
        painter.setPen(Qt::black);
        painter.drawText(outsideBox, Qt::AlignRight | Qt::AlignVCenter, OutsideText.arg(outside));
    }
    painter.restore();
}
