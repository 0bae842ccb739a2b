// SPDX-License-Identifier: MIT
#include "field/TShape.h"

#include "base/saturate.h"

#include <QPainter>

#include <algorithm>

namespace {
// Far enough to be off any screen, near enough that the toolkit's own
// rectangle arithmetic cannot overflow.
constexpr int PlacementLimit = 1 << 24;
} // namespace

TShape::TShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// Works from the stored position, not the widget's clamped one. The sum is made in 64 bits because
// a Left near the top of the int range plus half the width would overflow before it could be
// saturated. Halving drops the fraction: a width of 17 adds 8.
QPoint TShape::centre() const
{
    return {saturatedInt32(qint64(m_left) + width() / 2),
            saturatedInt32(qint64(m_top) + height() / 2)};
}

void TShape::setLeft(int left)
{
    m_left = left;
    place();
}

void TShape::setTop(int top)
{
    m_top = top;
    place();
}

void TShape::setBounds(int left, int top, int width, int height)
{
    m_left = left;
    m_top = top;
    resize(width, height);
    place();
}

// Clamps only where the widget goes; m_left and m_top keep the values asked for. With m_left at
// 20000000 the widget is moved to 16777216, while Left() still returns 20000000.
void TShape::place()
{
    move(std::clamp(m_left, -PlacementLimit, PlacementLimit),
         std::clamp(m_top, -PlacementLimit, PlacementLimit));
}

void TShape::setBrushColor(const QColor &color)
{
    m_brush = color;
    update();
}

void TShape::setPen(const QColor &color, int width)
{
    m_pen = color;
    m_penWidth = width;
    update();
}

void TShape::setPenVisible(bool visible)
{
    if (m_penVisible == visible)
        return;
    m_penVisible = visible;
    update();
}

int TShape::diameter() const
{
    return std::min(width(), height()) - m_penWidth + 1;
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int d = diameter();
    // The pen is centred on the path, so half its width comes off each side to keep the outline's
    // outer edge on the diameter. In a 17-pixel box with a pen of 3, d is 15 and the path is 12
    // wide, and the stroke brings it back to 15.
    const qreal inset = m_penVisible ? m_penWidth / 2.0 : 0.0;
    QRectF circle((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    circle.adjust(inset, inset, -inset, -inset);
    if (m_penVisible)
        painter.setPen(QPen(m_pen, m_penWidth));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(m_brush);
    painter.drawEllipse(circle);
}
