// SPDX-License-Identifier: MIT
#include "positioning/TPrecisionMapOverlay.h"

#include "positioning/precisionmap.h"

#include <QPainter>

namespace {
constexpr int LegendPointSize = 7;
constexpr int Margin = 3;
constexpr int Swatch = 9;
const QString LegendTitle = QStringLiteral("Erreur à 95 %");
} // namespace

TPrecisionMapOverlay::TPrecisionMapOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TPrecisionMapOverlay::setMap(const QImage &map, const QString &spreadText)
{
    m_map = map;
    m_spreadText = spreadText;
    update();
}

void TPrecisionMapOverlay::paintEvent(QPaintEvent *)
{
    if (m_map.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_map);
    drawLegend(painter);
}

void TPrecisionMapOverlay::drawLegend(QPainter &painter)
{
    const PrecisionBand bands[] = {PrecisionBand::Under5,  PrecisionBand::Under10,
                                   PrecisionBand::Under20, PrecisionBand::Under50,
                                   PrecisionBand::Beyond,  PrecisionBand::NearlyParallel};
    QFont font = painter.font();
    font.setPointSize(LegendPointSize);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int row = std::max(metrics.height(), Swatch + 2);

    QStringList lines{LegendTitle, m_spreadText};
    int textWidth = 0;
    for (const QString &line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    for (PrecisionBand band : bands)
        textWidth = std::max(textWidth,
                             Swatch + Margin + metrics.horizontalAdvance(precisionBandText(band)));
    const int rows = 2 + int(std::size(bands));
    QRect box(0, 0, textWidth + 2 * Margin, rows * row + 2 * Margin);
    box.moveBottomLeft(rect().bottomLeft() + QPoint(Margin, -Margin));
    painter.fillRect(box, QColor(0, 0, 0, 210));

    painter.setPen(QColor(210, 210, 210));
    int y = box.top() + Margin;
    for (const QString &line : lines) {
        painter.drawText(QRect(box.left() + Margin, y, textWidth, row), Qt::AlignVCenter, line);
        y += row;
    }
    for (PrecisionBand band : bands) {
        const QRect swatch(box.left() + Margin, y + (row - Swatch) / 2, Swatch, Swatch);
        QColor colour = precisionBandColour(band);
        colour.setAlpha(255);
        if (band == PrecisionBand::NearlyParallel)
            painter.fillRect(swatch, QBrush(colour, Qt::BDiagPattern));
        else
            painter.fillRect(swatch, colour);
        painter.drawText(QRect(swatch.right() + 1 + Margin, y, textWidth, row), Qt::AlignVCenter,
                         precisionBandText(band));
        y += row;
    }
}
