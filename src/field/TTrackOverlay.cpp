// SPDX-License-Identifier: MIT
#include "field/TTrackOverlay.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int TextPointSize = 8;
constexpr int Margin = 4;
constexpr int Padding = 3;
constexpr double LineWidth = 2.0;
// Far off the field the line is not drawn: it would only reach the
// painter's integer arithmetic.
constexpr double Reach = 100000.0;
} // namespace

TTrackOverlay::TTrackOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

QColor TTrackOverlay::lineColour()
{
    // Cyan, clear of the red marker and lines and of the amber trail.
    return {0, 220, 255};
}

void TTrackOverlay::setOrigin(QPoint origin)
{
    if (origin == m_origin)
        return;
    m_origin = origin;
    update();
}

std::optional<QPointF> TTrackOverlay::lineStart() const
{
    if (!m_centre)
        return std::nullopt;
    const QPointF start = *m_centre + QPointF(m_origin) - QPointF(pos());
    if (std::abs(start.x()) > Reach || std::abs(start.y()) > Reach)
        return std::nullopt;
    return start;
}

std::optional<QPointF> TTrackOverlay::velocityLineEnd() const
{
    const std::optional<QPointF> start = lineStart();
    if (!start)
        return std::nullopt;
    QPointF step = m_velocity * LineSeconds;
    const double length = std::hypot(step.x(), step.y());
    if (length > Reach)
        step *= Reach / length;
    return *start + step;
}

QRect TTrackOverlay::lineRect() const
{
    const std::optional<QPointF> start = lineStart();
    const std::optional<QPointF> end = velocityLineEnd();
    if (!start || !end)
        return {};
    const double pad = LineWidth + 1.0;
    return QRectF(*start, *end)
        .normalized()
        .adjusted(-pad, -pad, pad, pad)
        .intersected(QRectF(rect()))
        .toAlignedRect();
}

void TTrackOverlay::setMotion(std::optional<QPointF> centre, QPointF velocity)
{
    const QRect before = lineRect();
    m_centre = centre;
    m_velocity = velocity;
    update(before | lineRect());
}

QFont TTrackOverlay::cornerFont() const
{
    QFont small = font();
    small.setPointSize(TextPointSize);
    return small;
}

QRect TTrackOverlay::cornerBox() const
{
    if (m_cornerText.isEmpty())
        return {};
    const QFontMetrics metrics(cornerFont());
    return {Margin, height() - Margin - metrics.height() - 2 * Padding,
            metrics.horizontalAdvance(m_cornerText) + 2 * Padding, metrics.height() + 2 * Padding};
}

void TTrackOverlay::setCornerText(const QString &text)
{
    if (text == m_cornerText)
        return;
    const QRect before = cornerBox();
    m_cornerText = text;
    update(before | cornerBox());
}

void TTrackOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const std::optional<QPointF> start = lineStart();
    const std::optional<QPointF> end = velocityLineEnd();
    if (start && end && *start != *end) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(lineColour(), LineWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(*start, *end);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (!m_cornerText.isEmpty()) {
        painter.setFont(cornerFont());
        const QRect box = cornerBox();
        painter.fillRect(box, QColor(0, 0, 0, 200));
        painter.setPen(QColor(220, 220, 220));
        painter.drawText(box, Qt::AlignCenter, m_cornerText);
    }
}
