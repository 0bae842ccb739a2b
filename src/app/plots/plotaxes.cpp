// SPDX-License-Identifier: MIT
#include "app/plots/plotaxes.h"

#include "positioning/precisiontext.h"
#include "series/plotseries.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int Padding = 4;
constexpr int TickLength = 4;
// Past this many, labels would only run into each other.
constexpr int LargestTickCount = 1000;
const QColor Background(255, 255, 255);
const QColor GridColour(225, 225, 225);
const QColor FrameColour(0, 0, 0);
const QColor TextColour(0, 0, 0);
} // namespace

// Finds the index of the first multiple of the step in the range, then counts up from it. For -30
// to 0 with a step of 5, the first index is -6 and seven values follow, from -30 to 0.
TAxisTicks axisTicks(double low, double high, int most)
{
    TAxisTicks ticks;
    // Written as !(high > low) so that NaN fails it too. The caller then gets no values and a step
    // of 1, and draw() leaves out that axis's grid and labels.
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high))
        return ticks;
    ticks.step = roundStep((high - low) / std::max(most, 1));
    // A millionth of a step, so that rounding in the division does not lose a tick lying exactly
    // on either end.
    const double slack = ticks.step * 1e-6;
    const double first = std::ceil((low - slack) / ticks.step);
    for (int i = 0; i < LargestTickCount; ++i) {
        // Multiplied afresh from the index: adding the step again and again would let rounding
        // errors build up.
        const double value = (first + i) * ticks.step;
        if (value > high + slack)
            break;
        // Zero reads "0", never "−0".
        ticks.values.push_back(std::abs(value) < slack ? 0.0 : value);
    }
    return ticks;
}

QString tickText(double value, double step)
{
    // The step must be above zero. A step of 0.5 gives 0.301, rounded up to 1 decimal; 0.05 gives
    // 2, and steps of 1 or more give 0. The 1e-9 keeps a logarithm just over a whole number from
    // adding a decimal.
    const int decimals = std::max(0, int(std::ceil(-std::log10(step) - 1e-9)));
    QString text = frenchDecimal(value, decimals);
    if (text.startsWith(QLatin1Char('-')))
        text.replace(0, 1, QChar(0x2212));
    return text;
}

TAxisRange roundedRange(double low, double high, double leastSpan, int most)
{
    // Falls back to the default range of 0 to 1, which still has a width to divide by.
    if (!std::isfinite(low) || !std::isfinite(high) || high < low)
        return {};
    // Readings from 1490 to 1510 with a least span of 100 become 1450 to 1550; with a step of 20
    // the ends then go out to 1440 and 1560. When `low` equals `high`, only a `leastSpan` above
    // zero gives the axis a width.
    if (high - low < leastSpan) {
        const double middle = (low + high) / 2;
        low = middle - leastSpan / 2;
        high = middle + leastSpan / 2;
    }
    const double step = roundStep((high - low) / std::max(most, 1));
    return {std::floor(low / step) * step, std::ceil(high / step) * step};
}

// The ticks are worked out before the area, because the widest label on the vertical axis sets the
// left margin.
TPlotAxes::TPlotAxes(const QRect &bounds, const QFontMetrics &metrics, TAxisRange x, TAxisRange y,
                     int mostTicksX, int mostTicksY)
    : m_bounds(bounds), m_x(x), m_y(y), m_xTicks(axisTicks(x.low, x.high, mostTicksX)),
      m_yTicks(axisTicks(y.low, y.high, mostTicksY)), m_lineHeight(metrics.height())
{
    int widestLabel = 0;
    for (const double value : m_yTicks.values)
        widestLabel =
            std::max(widestLabel, metrics.horizontalAdvance(tickText(value, m_yTicks.step)));
    const int left = Padding + widestLabel + TickLength + Padding;
    const int top = Padding + m_lineHeight + Padding;
    const int bottom = TickLength + Padding + 2 * m_lineHeight + Padding;
    // Room for the last tick label's half beyond the right edge.
    const int right = Padding + metrics.horizontalAdvance(QStringLiteral("0000")) / 2;
    m_area = bounds.adjusted(left, top, -right, -bottom);
    // Small bounds can leave a width of zero or less, and TTimePlot uses the width as its number
    // of pixel columns.
    if (m_area.width() < 1)
        m_area.setWidth(1);
    if (m_area.height() < 1)
        m_area.setHeight(1);
}

double TPlotAxes::xPixel(double value) const
{
    // The range must not be empty, as its width is the divisor. The high end falls at left +
    // width, one pixel past QRect::right(): with left 42 and width 500, it lands on 542 while
    // right() is 541. Values outside the range are not clamped.
    return m_area.left() + (value - m_x.low) / (m_x.high - m_x.low) * m_area.width();
}

double TPlotAxes::yPixel(double value) const
{
    // Larger values higher up.
    return m_area.top() + (m_y.high - value) / (m_y.high - m_y.low) * m_area.height();
}

QRect TPlotAxes::topRightBox() const
{
    // On the same line as the vertical axis's name, so a long name and a wide legend can meet.
    return {m_area.left(), m_bounds.top() + Padding, m_area.width(), m_lineHeight};
}

void TPlotAxes::draw(QPainter &painter, const QString &xName, const QString &yName) const
{
    painter.save();
    // Covers the whole bounds, as the widget promises Qt opaque painting.
    painter.fillRect(m_bounds, Background);
    // Width 0 is a cosmetic pen, one pixel wide at whatever scale the painter has.
    painter.setPen(QPen(GridColour, 0));
    for (const double value : m_xTicks.values) {
        const double at = xPixel(value);
        painter.drawLine(QPointF(at, m_area.top()), QPointF(at, m_area.bottom()));
    }
    for (const double value : m_yTicks.values) {
        const double at = yPixel(value);
        painter.drawLine(QPointF(m_area.left(), at), QPointF(m_area.right(), at));
    }

    painter.setPen(QPen(FrameColour, 0));
    painter.setBrush(Qt::NoBrush);
    // Drawn after the grid, to cover the grid lines that fall on the edges.
    painter.drawRect(m_area);
    painter.setPen(TextColour);
    for (const double value : m_xTicks.values) {
        const double at = xPixel(value);
        painter.drawLine(QPointF(at, m_area.bottom()), QPointF(at, m_area.bottom() + TickLength));
        const QRectF label(at - 50, m_area.bottom() + TickLength, 100, m_lineHeight);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, tickText(value, m_xTicks.step));
    }
    for (const double value : m_yTicks.values) {
        const double at = yPixel(value);
        painter.drawLine(QPointF(m_area.left() - TickLength, at), QPointF(m_area.left(), at));
        // This width comes to Padding plus the widest label, the room the constructor set aside; a
        // change to one needs the other.
        const QRectF label(m_bounds.left(), at - m_lineHeight / 2.0,
                           m_area.left() - TickLength - Padding - m_bounds.left(), m_lineHeight);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tickText(value, m_yTicks.step));
    }
    // One line below the tick labels: the two text lines counted in the bottom margin.
    const QRect xNameBox(m_area.left(), m_area.bottom() + TickLength + Padding + m_lineHeight,
                         m_area.width(), m_lineHeight);
    painter.drawText(xNameBox, Qt::AlignHCenter | Qt::AlignTop, xName);
    const QRect yNameBox(m_bounds.left() + Padding, m_bounds.top() + Padding,
                         m_bounds.width() - 2 * Padding, m_lineHeight);
    painter.drawText(yNameBox, Qt::AlignLeft | Qt::AlignTop, yName);
    painter.restore();
}
