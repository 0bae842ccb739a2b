// SPDX-License-Identifier: MIT
#include "app/widgets/TGlyphCheckBox.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Paints a check box entirely by itself: the glyph at the left, centred in height, then the focus
// frame and the text. State and colours are read at each paint, and the clickable area is widened
// to the whole widget.
constexpr int GlyphSize = 13;
constexpr int TextGap = 5;
} // namespace

TGlyphCheckBox::TGlyphCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{}

bool TGlyphCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void TGlyphCheckBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the one-pixel outline on pixel centres, which keeps it sharp under
    // antialiasing. At a height of 20 the top is (20 - 13) / 2 = 3 in whole numbers, so 3.5.
    const QRectF glyph(0.5, (height() - GlyphSize) / 2 + 0.5, GlyphSize - 1, GlyphSize - 1);

    const bool on = isChecked();
    const bool enabled = isEnabled();
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(on ? QColor(0, 160, 0) : palette().color(QPalette::Base));
    painter.drawRoundedRect(glyph, 2, 2);
    if (on) {
        QPainterPath tick;
        tick.moveTo(glyph.left() + 2.5, glyph.center().y());
        tick.lineTo(glyph.left() + 5.0, glyph.bottom() - 2.5);
        tick.lineTo(glyph.right() - 2.0, glyph.top() + 2.5);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // When unchecked, the glyph's brush is still set here, and this larger rectangle would be
        // filled over the glyph.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(glyph).adjusted(-1, -1, 1, 1));
    }

    painter.setPen(
        palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect textArea(GlyphSize + TextGap, 0, width() - GlyphSize - TextGap, height());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, text());
}
