// SPDX-License-Identifier: MIT
#include "app/widgets/TApdStatusLight.h"

#include <QPainter>

namespace {
// What a screen reader says of the light's state.
QString stateDescription(bool lit)
{
    return lit ? QStringLiteral("allumé") : QStringLiteral("éteint");
}
} // namespace

TApdStatusLight::TApdStatusLight(QWidget *parent) : QWidget(parent)
{
    setFixedSize(13, 13);
    // setLit() returns early when the state is unchanged, so the description of the starting state
    // has to be set here.
    setAccessibleDescription(stateDescription(m_lit));
}

void TApdStatusLight::setLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    // The description changes along with the colour, so a screen reader hears the state that is
    // shown.
    setAccessibleDescription(stateDescription(m_lit));
    update();
}

void TApdStatusLight::setLitColor(QColor color)
{
    m_litColor = color;
    update();
}

void TApdStatusLight::setNotLitColor(QColor color)
{
    m_notLitColor = color;
    update();
}

void TApdStatusLight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The lines include their end points, so a 13-pixel side runs from 0 to 12.
    const int r = width() - 1;
    const int b = height() - 1;
    painter.fillRect(rect(), m_lit ? m_litColor : m_notLitColor);
    painter.setPen(Qt::white);
    painter.drawLine(0, 0, r, 0);
    painter.drawLine(0, 0, 0, b);
    painter.setPen(QColor(128, 128, 128));
    // Drawn after the white lines, so the shared corners at top right and bottom left come out
    // grey.
    painter.drawLine(0, b, r, b);
    painter.drawLine(r, 0, r, b);
}
