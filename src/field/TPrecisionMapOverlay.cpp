// SPDX-License-Identifier: MIT
#include "field/TPrecisionMapOverlay.h"

#include "field/precisionmapimage.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace {
// Shows a finished image over the field and, in a separate small box, the legend to its colours.
// setMap() and setSpreadText() store what is to be shown and ask for a repaint, and the paint
// events draw from what was stored. The legend's size is worked out in setSpreadText() but its
// rows are laid out in paintEvent(), so the two must agree on font, margins, row height and band
// list.
constexpr int LegendPointSize = 7;
constexpr int Margin = 3;
constexpr int Swatch = 9;
const QString LegendTitle = QStringLiteral("Erreur à 95 %");
// The order here is the order of the legend's rows, and the box's height follows from the array's
// size.
constexpr std::array<PrecisionBand, 6> Bands{PrecisionBand::Under5,  PrecisionBand::Under10,
                                             PrecisionBand::Under20, PrecisionBand::Under50,
                                             PrecisionBand::Beyond,  PrecisionBand::NearlyParallel};
} // namespace

TPrecisionMapOverlay::TPrecisionMapOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TPrecisionMapOverlay::setMap(const QImage &map)
{
    m_map = map;
    update();
}

void TPrecisionMapOverlay::paintEvent(QPaintEvent *)
{
    if (m_map.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_map);
}

TPrecisionMapLegend::TPrecisionMapLegend(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

QFont TPrecisionMapLegend::legendFont() const
{
    QFont small = font();
    small.setPointSize(LegendPointSize);
    return small;
}

int TPrecisionMapLegend::rowHeight() const
{
    // A row is at least 11 pixels high, so even with a very small font the 9-pixel swatches of
    // neighbouring rows stay apart.
    return std::max(QFontMetrics(legendFont()).height(), Swatch + 2);
}

void TPrecisionMapLegend::setSpreadText(const QString &spreadText)
{
    m_spreadText = spreadText;
    const QFontMetrics metrics(legendFont());
    int textWidth =
        std::max(metrics.horizontalAdvance(LegendTitle), metrics.horizontalAdvance(m_spreadText));
    for (PrecisionBand band : Bands)
        textWidth = std::max(textWidth,
                             Swatch + Margin + metrics.horizontalAdvance(precisionBandText(band)));
    // Two text lines and six bands make eight rows: at a row height of 12 the box is 8 * 12 + 2 *
    // 3 = 102 pixels high.
    resize(textWidth + 2 * Margin, (2 + int(Bands.size())) * rowHeight() + 2 * Margin);
    update();
}

void TPrecisionMapLegend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 220));
    painter.setFont(legendFont());
    painter.setPen(QColor(210, 210, 210));
    const int row = rowHeight();
    const int textWidth = width() - 2 * Margin;
    int y = Margin;
    for (const QString &line : {LegendTitle, m_spreadText}) {
        painter.drawText(QRect(Margin, y, textWidth, row), Qt::AlignVCenter, line);
        y += row;
    }
    for (PrecisionBand band : Bands) {
        const QRect swatch(Margin, y + (row - Swatch) / 2, Swatch, Swatch);
        QColor colour = precisionBandColour(band);
        // The swatch is painted opaque, whatever alpha the band's colour comes with.
        colour.setAlpha(255);
        if (band == PrecisionBand::NearlyParallel)
            painter.fillRect(swatch, QBrush(colour, Qt::BDiagPattern));
        else
            painter.fillRect(swatch, colour);
        // QRect::right() is the last pixel inside, hence the + 1: the swatch covers 3 to 11 and
        // the text starts at 15, the same Swatch + Margin that setSpreadText() allowed for.
        painter.drawText(QRect(swatch.right() + 1 + Margin, y, textWidth, row), Qt::AlignVCenter,
                         precisionBandText(band));
        y += row;
    }
}
