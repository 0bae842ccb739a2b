// SPDX-License-Identifier: MIT
#include "app/widgets/TRzLabel.h"

#include <QPainter>

// Draws the label's text first, then the rule over the top pixel row, which the two-pixel top
// margin keeps apart from the text.
TRzLabel::TRzLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setContentsMargins(0, 2, 0, 0);
}

void TRzLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
}
