/*
 * Draws a small fixed-size square light whose fill depends on a lit flag and two colours. The
 * setters store a value and ask for a repaint only when the visible result changes; paintEvent()
 * then draws from the stored state.
 */
#include "link/TApdStatusLight.h"

#include <QPainter>

namespace {
constexpr int LightSide = 13;
}

TApdStatusLight::TApdStatusLight(QWidget *parent) : QWidget(parent)
{
    setFixedSize(LightSide, LightSide);
}

bool TApdStatusLight::Lit() const
{
    return m_lit;
}

void TApdStatusLight::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

QColor TApdStatusLight::LitColor() const
{
    return m_litColor;
}

void TApdStatusLight::setLitColor(QColor color)
{
    if (color == m_litColor)
        return;
    m_litColor = color;
    // The lit colour is out of sight while the light is dark; the next setLit(true) repaints with
    // it.
    if (m_lit)
        update();
}

QColor TApdStatusLight::NotLitColor() const
{
    return m_notLitColor;
}

void TApdStatusLight::setNotLitColor(QColor color)
{
    if (color == m_notLitColor)
        return;
    m_notLitColor = color;
    if (!m_lit)
        update();
}

QSize TApdStatusLight::sizeHint() const
{
    return {LightSide, LightSide};
}

void TApdStatusLight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Pixels count from 0, so the last of 13 is 12.
    const int last = LightSide - 1;
    painter.fillRect(0, 0, LightSide, LightSide, m_lit ? m_litColor : m_notLitColor);
    painter.setPen(Qt::white);
    painter.drawLine(0, 0, last, 0);
    painter.drawLine(0, 0, 0, last);
    // Drawn after the white lines, so the two corners they share, top right and bottom left, end
    // up grey.
    painter.setPen(Qt::gray);
    painter.drawLine(0, last, last, last);
    painter.drawLine(last, 0, last, last);
}
