// SPDX-License-Identifier: MIT
#include "field/TGridOverlay.h"

#include "positioning/positionreadout.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Lines closer than this are a grey wash, not a grid: they are left out.
constexpr double SmallestGapPx = 4.0;
constexpr int LabelMargin = 2;
constexpr int LabelPointSize = 7;

QColor fineColour()
{
    return {45, 45, 45};
}

QColor coarseColour()
{
    return {95, 95, 95};
}

QColor labelColour()
{
    return {150, 150, 150};
}

// Metres in French style: "0", "0,5", "1", "1,5".
QString metresText(int mm)
{
    // The 'g' format drops trailing zeros: 500 gives "0.5" and 1000 gives "1", before the comma
    // replaces the point.
    QString text = QString::number(mm / 1000.0, 'g', 6);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}
} // namespace

TGridOverlay::TGridOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TGridOverlay::setFrame(QPointF originPx, double pixelsPerMm)
{
    m_originPx = originPx;
    m_pixelsPerMm = pixelsPerMm;
    update();
}

void TGridOverlay::setPointer(std::optional<QPointF> mm)
{
    m_pointer = mm;
    update();
}

void TGridOverlay::paintEvent(QPaintEvent *)
{
    // Written as a negation so that NaN is refused along with zero and negative scales; the
    // drawing steps divide by a gap made from this scale.
    if (!(m_pixelsPerMm > 0.0))
        return;
    QPainter painter(this);
    // Fine lines go first, since every fifth one falls on a coarse line and must be covered by it.
    drawLines(painter, FineStepMm, fineColour());
    drawLines(painter, CoarseStepMm, coarseColour());
    drawLabels(painter);
    drawPointer(painter);
}

void TGridOverlay::drawLines(QPainter &painter, int stepMm, const QColor &colour)
{
    const double gap = stepMm * m_pixelsPerMm;
    if (gap < SmallestGapPx)
        return;
    // Width 0 makes a cosmetic pen, one pixel wide under any transform.
    painter.setPen(QPen(colour, 0));
    // The origin in this surface's pixels; the first line left of the edge.
    const QPointF origin = m_originPx - QPointF(pos());
    // Leaves the origin's remainder within one gap, also for an origin off the surface: with a gap
    // of 50, both 130 and -20 give 30.
    const double firstX = origin.x() - std::floor(origin.x() / gap) * gap;
    // Rounding happens only when drawing, so x keeps its fraction and errors do not build up; the
    // half pixel puts the line on a pixel's centre.
    for (double x = firstX; x < width(); x += gap)
        painter.drawLine(QPointF(std::round(x) + 0.5, 0), QPointF(std::round(x) + 0.5, height()));
    const double firstY = origin.y() - std::floor(origin.y() / gap) * gap;
    for (double y = firstY; y < height(); y += gap)
        painter.drawLine(QPointF(0, std::round(y) + 0.5), QPointF(width(), std::round(y) + 0.5));
}

void TGridOverlay::drawLabels(QPainter &painter)
{
    const double gap = CoarseStepMm * m_pixelsPerMm;
    if (gap < SmallestGapPx)
        return;
    QFont font = painter.font();
    font.setPointSize(LabelPointSize);
    painter.setFont(font);
    painter.setPen(labelColour());
    const QFontMetrics metrics(font);
    const QPointF origin = m_originPx - QPointF(pos());
    // Labels as far apart as their own width, whatever the scale.
    const int every =
        std::max(1, int(std::ceil(metrics.horizontalAdvance(QStringLiteral("0,5 m")) / gap)));
    // The origin is beacon A's centre, under its marker: labels start a
    // line further.
    const int firstColumn = int(std::ceil(-origin.x() / gap));
    // Starts at the first line inside the left edge: an origin at -120 with a gap of 50 gives
    // column 3, at x = 30.
    for (int i = std::max(firstColumn, 1); origin.x() + i * gap < width(); ++i) {
        // Counted from the origin, not from the edge, so the same lines keep their labels when the
        // frame moves.
        if (i % every != 0)
            continue;
        const int x = int(std::round(origin.x() + i * gap));
        painter.drawText(x + LabelMargin, LabelMargin + metrics.ascent(),
                         metresText(i * CoarseStepMm));
    }
    const int firstRow = int(std::ceil(-origin.y() / gap));
    for (int i = std::max(firstRow, 1); origin.y() + i * gap < height(); ++i) {
        if (i % every != 0)
            continue;
        const int y = int(std::round(origin.y() + i * gap));
        // The y given is the text's baseline, so the label stands just above its line.
        painter.drawText(LabelMargin, y - LabelMargin, metresText(i * CoarseStepMm));
    }
}

void TGridOverlay::drawPointer(QPainter &painter)
{
    if (!m_pointer)
        return;
    const QString text = millimetresReadout(*m_pointer);
    // The font is whatever the painter holds by now: the small label font, unless the labels were
    // skipped for too narrow a gap.
    const QFontMetrics metrics(painter.font());
    QRect box = metrics.boundingRect(text).adjusted(-3, -2, 3, 2);
    // The measured box is placed relative to a text baseline at zero, so it has to be moved into
    // the corner before use.
    box.moveBottomRight(rect().bottomRight() - QPoint(LabelMargin, LabelMargin));
    painter.fillRect(box, QColor(0, 0, 0, 200));
    painter.setPen(QColor(220, 220, 220));
    painter.drawText(box, Qt::AlignCenter, text);
}
