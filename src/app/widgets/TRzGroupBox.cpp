// SPDX-License-Identifier: MIT
#include "app/widgets/TRzGroupBox.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {
// The frame's top line runs this far down, through the title.
constexpr int FrameTop = 6;
constexpr int TitleLeft = 8;
} // namespace

TRzGroupBox::TRzGroupBox(const QString &title, QWidget *parent) : QGroupBox(title, parent)
{}

void TRzGroupBox::paintEvent(QPaintEvent *)
{
    // The title's box is as wide as its text with one more space and as high
    // as a line; the frame stops at it and the text is centred in it.
    const QFontMetrics metrics = fontMetrics();
    const QString text = title();
    const int titleWidth =
        std::max(metrics.horizontalAdvance(text),
                 metrics.size(Qt::TextShowMnemonic, text + QLatin1Char(' ')).width());
    const QRect titleBox(TitleLeft, 0, titleWidth, metrics.height());

    QPainter painter(this);
    painter.save();
    painter.setClipRegion(QRegion(rect()) - titleBox);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, FrameTop, width() - 1, height() - FrameTop - 1);
    painter.restore();
    style()->drawItemText(&painter, titleBox, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), text, QPalette::WindowText);
}
