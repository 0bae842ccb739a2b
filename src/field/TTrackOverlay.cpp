// SPDX-License-Identifier: MIT
#include "field/TTrackOverlay.h"

#include "field/TCornerText.h"

#include <QPainter>

#include <cmath>

namespace {
// Draws a line from the target's centre to where its velocity would carry it in half a second, and
// hands a text to a corner box. lineStart() turns the stored centre into surface pixels and
// velocityLineEnd() builds on it; painting and lineRect() both take their ends from these two. A
// new origin repaints the whole surface, a new motion only the old and new line's rectangles.
constexpr double LineWidth = 2.0;
// Far off the field the line is not drawn: it would only reach the
// painter's integer arithmetic.
constexpr double Reach = 100000.0;
} // namespace

TTrackOverlay::TTrackOverlay(QWidget *parent) : QWidget(parent), m_corner(new TCornerText(*this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_corner->setObjectName(QStringLiteral("TrackCornerText"));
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
    // With the centre at (50, 40), the origin at (100, 200) and the surface at (1, 1), the line
    // starts at (149, 239).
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
    // A velocity of 400 pixels per second gives a step of 200. One longer than Reach is shortened
    // to it with its direction kept.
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
    // Covers the pen and its round caps, and gives a level or upright line, whose bare rectangle
    // has no area, something to repaint.
    const double pad = LineWidth + 1.0;
    return QRectF(*start, *end)
        .normalized()
        .adjusted(-pad, -pad, pad, pad)
        .intersected(QRectF(rect()))
        .toAlignedRect();
}

void TTrackOverlay::setMotion(std::optional<QPointF> centre, QPointF velocity)
{
    // Must be taken before the members change, so that the old line is erased. A hidden line gives
    // a null rectangle, which adds nothing to the union.
    const QRect before = lineRect();
    m_centre = centre;
    m_velocity = velocity;
    update(before | lineRect());
}

void TTrackOverlay::setCornerText(const QString &text)
{
    m_corner->setText(text);
}

QString TTrackOverlay::cornerText() const
{
    return m_corner->text();
}

void TTrackOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const std::optional<QPointF> start = lineStart();
    const std::optional<QPointF> end = velocityLineEnd();
    // With no velocity the ends coincide and nothing is drawn, where a round cap could leave a
    // dot.
    if (start && end && *start != *end) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(lineColour(), LineWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(*start, *end);
    }
}
