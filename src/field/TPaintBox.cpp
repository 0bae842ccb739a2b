// SPDX-License-Identifier: MIT
#include "field/TPaintBox.h"

#include <QPainter>

#include <QRegion>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Cuts the segment to the rectangle (Liang-Barsky) in floating point, so that
// a target millions of pixels away still gives the visible part of its line.
std::optional<QLineF> clipped(QLineF line, const QRectF &r)
{
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = line.dx();
    const double dy = line.dy();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {line.x1() - r.left(), r.right() - line.x1(), line.y1() - r.top(),
                         r.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return std::nullopt;
    }
    return QLineF(line.pointAt(t0), line.pointAt(t1));
}

} // namespace

TPaintBox::TPaintBox(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TPaintBox::updateAround(const QLine &line)
{
    // In floating point: a target beyond the field stands up to the 32-bit
    // bounds, where integer widths would overflow. Only the visible part,
    // and in short pieces: a slanted line's bounding box would be most of
    // the field, the boxes of its pieces are a thin strip around it.
    const QRectF area = QRectF(rect()).adjusted(-1, -1, 1, 1);
    const std::optional<QLineF> visible = clipped(QLineF(line).translated(-QPointF(pos())), area);
    if (!visible)
        return;
    constexpr double PieceLengthPx = 24.0;
    const int pieces = std::max(1, int(std::ceil(visible->length() / PieceLengthPx)));
    QRegion strip;
    for (int i = 0; i < pieces; ++i) {
        const QPointF from = visible->pointAt(double(i) / pieces);
        const QPointF to = visible->pointAt(double(i + 1) / pieces);
        strip += QRectF(from, to).normalized().adjusted(-1, -1, 1, 1).toAlignedRect();
    }
    update(strip.intersected(rect()));
}

void TPaintBox::addLine(QPoint from, QPoint to)
{
    m_lines.append(QLine(from, to));
    // Only where the new line runs, with everything else that changed, when
    // the event loop next draws.
    updateAround(m_lines.back());
}

void TPaintBox::clearLines()
{
    for (const QLine &line : std::as_const(m_lines))
        updateAround(line);
    m_lines.clear();
}

void TPaintBox::paintEvent(QPaintEvent *)
{
    if (m_lines.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    // The lines are given in the panel's pixels; this surface starts at pos().
    const QPointF offset = -QPointF(pos());
    const QRectF area = QRectF(rect()).adjusted(-1, -1, 1, 1);
    for (const QLine &line : m_lines) {
        const QLineF local = QLineF(line).translated(offset);
        if (const auto visible = clipped(local, area))
            painter.drawLine(*visible);
    }
}
