// SPDX-License-Identifier: MIT
#include "field/TTrailOverlay.h"

#include <QPainter>

TTrailOverlay::TTrailOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

QColor TTrailOverlay::dotColour()
{
    return {255, 190, 0};
}

void TTrailOverlay::setOrigin(QPoint origin)
{
    if (origin == m_origin)
        return;
    m_origin = origin;
    update();
}

QRect TTrailOverlay::dotsRect() const
{
    // Each new dot fades every older one, so the part to draw again is where
    // the dots lie, not the whole field.
    const QRectF visible = QRectF(rect());
    const QPointF offset = QPointF(m_origin) - QPointF(pos());
    const double reach = DotDiameter / 2.0 + 1.0;
    QRectF around;
    for (int i = 0; i < m_trail.size(); ++i) {
        const QPointF centre = QPointF(m_trail.at(i)) + offset;
        const QRectF dot(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach);
        if (dot.intersects(visible))
            around |= dot;
    }
    return around.intersected(visible).toAlignedRect();
}

void TTrailOverlay::add(QPoint centre)
{
    const QRect before = dotsRect();
    m_trail.add(centre);
    update(before | dotsRect());
}

void TTrailOverlay::clear()
{
    m_trail.clear();
    update();
}

void TTrailOverlay::paintEvent(QPaintEvent *)
{
    if (m_trail.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Centres far off the field (parallel bearings) are skipped in double
    // precision before anything reaches the painter's integer arithmetic.
    const QRectF visible =
        QRectF(rect()).adjusted(-DotDiameter, -DotDiameter, DotDiameter, DotDiameter);
    const QPointF offset = QPointF(m_origin) - QPointF(pos());
    const int count = m_trail.size();
    for (int i = 0; i < count; ++i) {
        const QPointF centre = QPointF(m_trail.at(i)) + offset;
        if (!visible.contains(centre))
            continue;
        QColor colour = dotColour();
        colour.setAlpha(trailDotAlpha(i, count));
        painter.setBrush(colour);
        painter.drawEllipse(centre, DotDiameter / 2.0, DotDiameter / 2.0);
    }
}
