// SPDX-License-Identifier: MIT
#include "field/TReadRateOverlay.h"

#include <QPainter>

namespace {
// Draws one short text in a dark box at the top centre of the surface. setText() repaints just the
// area of the old and new boxes, and paintEvent() takes its box from the same textBox(), so the
// drawing stays within what was invalidated.
constexpr int TextPointSize = 8;
constexpr int TopMargin = 4;
constexpr int Padding = 3;
} // namespace

TReadRateOverlay::TReadRateOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

QFont TReadRateOverlay::textFont() const
{
    QFont small = font();
    small.setPointSize(TextPointSize);
    return small;
}

QRect TReadRateOverlay::textBox() const
{
    if (m_text.isEmpty())
        return {};
    const QFontMetrics metrics(textFont());
    QRect box(0, 0, metrics.horizontalAdvance(m_text) + 2 * Padding,
              metrics.height() + 2 * Padding);
    box.moveCenter(QPoint(width() / 2, 0));
    // Must follow moveCenter(), which also shifts the box vertically.
    box.moveTop(TopMargin);
    return box;
}

void TReadRateOverlay::setText(const QString &text)
{
    if (text == m_text)
        return;
    // Only the box is drawn again: the field below it is not.
    const QRect before = textBox();
    // textBox() measures m_text, so the old box is taken before this assignment and the new one
    // after it. An empty text gives a null rectangle, which adds nothing to the union.
    m_text = text;
    update(before.united(textBox()));
}

void TReadRateOverlay::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(textFont());
    const QRect box = textBox();
    painter.fillRect(box, QColor(0, 0, 0, 200));
    painter.setPen(QColor(220, 220, 220));
    painter.drawText(box, Qt::AlignCenter, m_text);
}
