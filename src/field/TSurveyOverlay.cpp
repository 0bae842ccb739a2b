// SPDX-License-Identifier: MIT
#include "field/TSurveyOverlay.h"

#include "field/TCornerText.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
// Paints survey marks from a list kept between paint events. setMarks() and clearMarks() replace
// the list and repaint the whole surface, while setMark() swaps one entry and invalidates only its
// old and new rectangles. Both setMark() and paintEvent() rely on boundsOf(), which therefore has
// to enclose everything paintMark() draws, or remnants of a changed mark stay on screen. Positions
// are stored in the parent's pixels and shifted by pos() at each use.
constexpr double ArrowPenWidth = 2.0;
constexpr double HeadLength = 8.0;
constexpr double HeadHalfAngle = 0.45; // radians
// The spread's ellipse under the arrow: there, not in the way.
constexpr int EllipseAlpha = 150;

// Ordered comparisons with NaN are false, so a range test alone cannot be relied on to reject it;
// callers check this before reach().
bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}
} // namespace

TSurveyOverlay::TSurveyOverlay(QWidget *parent) : QWidget(parent), m_legend(new TCornerText(*this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_legend->setObjectName(QStringLiteral("SurveyLegend"));
}

QColor TSurveyOverlay::colour(Grade grade)
{
    switch (grade) {
    case Grade::Good:
        return {0, 170, 0};
    case Grade::Fair:
        return {255, 140, 0};
    case Grade::Poor:
        return {220, 0, 0};
    case Grade::Unmeasured:
        break;
    }
    return {170, 170, 170};
}

void TSurveyOverlay::setMarks(std::vector<Mark> marks, const QString &legend)
{
    m_marks = std::move(marks);
    // Kept even when there are no marks: legend() then returns the text although the corner shows
    // none.
    m_legendText = legend;
    // The scale of the arrows is written while there is something to scale.
    m_legend->setText(m_marks.empty() ? QString() : legend);
    update();
}

void TSurveyOverlay::clearMarks()
{
    m_marks.clear();
    m_legendText.clear();
    m_legend->setText(QString());
    update();
}

QString TSurveyOverlay::legend() const
{
    return m_legendText;
}

void TSurveyOverlay::setMark(std::size_t index, const Mark &mark)
{
    if (index >= m_marks.size())
        return;
    // Taken before the mark is overwritten, since the old drawing has to be erased too. Either
    // rectangle may be empty, when that state of the mark is not painted.
    const QRectF was = boundsOf(m_marks[index]);
    m_marks[index] = mark;
    const QRectF now = boundsOf(mark);
    for (const QRectF &area : {was, now}) {
        if (!area.isEmpty())
            update(area.toAlignedRect());
    }
}

QRectF TSurveyOverlay::reach() const
{
    // Far off the surface (a wild mean) is dropped in double precision,
    // before anything reaches the painter's integer arithmetic.
    return QRectF(rect()).adjusted(-width(), -height(), width(), height());
}

// Shared by boundsOf() and paintMark(), so that both decide alike. On a 400 by 300 surface a
// half-axis of 699 is drawn and one of 700 is not.
bool TSurveyOverlay::ellipseShown(const Mark &mark) const
{
    return mark.ellipse && std::isfinite(mark.ellipse->semiMajorPx) &&
           mark.ellipse->semiMajorPx < width() + height();
}

QRectF TSurveyOverlay::boundsOf(const Mark &mark) const
{
    const QPointF offset(pos());
    const QPointF at = mark.truePx - offset;
    if (!finite(at) || !reach().contains(at))
        return {};
    // The ring, the cross and their pens.
    const double around = CurrentRadius + 3.0;
    QRectF bounds(at - QPointF(around, around), at + QPointF(around, around));
    if (!mark.arrowHeadPx)
        return bounds;
    const QPointF head = *mark.arrowHeadPx - offset;
    if (!finite(head) || !reach().contains(head))
        return bounds;
    // The tip's sides run 8 pixels back from the head, so 10 covers them with the pen. The long
    // half-axis is used in both directions because the ellipse may be turned to any angle. The
    // shaft lies between the two boxes, inside their union.
    double headReach = HeadLength + ArrowPenWidth;
    if (ellipseShown(mark))
        headReach = std::max(headReach, mark.ellipse->semiMajorPx + 2.0);
    return bounds.united(
        QRectF(head - QPointF(headReach, headReach), head + QPointF(headReach, headReach)));
}

void TSurveyOverlay::paintEvent(QPaintEvent *event)
{
    if (m_marks.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A changed mark repaints its own rectangle: the others there only.
    const QRectF exposed(event->rect());
    for (const Mark &mark : m_marks) {
        // An empty rectangle intersects nothing, so a mark whose true position boundsOf() rejected
        // never reaches paintMark(), which does not check that position itself.
        if (boundsOf(mark).intersects(exposed))
            paintMark(painter, mark);
    }
}

void TSurveyOverlay::paintMark(QPainter &painter, const Mark &mark)
{
    const QPointF offset(pos());
    const QPointF at = mark.truePx - offset;
    const QColor ink = colour(mark.grade);
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(at - QPointF(CrossArm, CrossArm), at + QPointF(CrossArm, CrossArm));
    painter.drawLine(at - QPointF(CrossArm, -CrossArm), at + QPointF(CrossArm, -CrossArm));
    if (mark.current) {
        painter.setPen(QPen(QColor(0, 120, 255), 2.5));
        painter.drawEllipse(at, CurrentRadius, CurrentRadius);
    }
    if (!mark.arrowHeadPx)
        return;
    const QPointF head = *mark.arrowHeadPx - offset;
    if (!finite(head) || !reach().contains(head))
        return;
    if (ellipseShown(mark)) {
        painter.save();
        // Moving the origin to the head first makes the rotation turn the ellipse about the head.
        // The arrow after it is in surface pixels again, hence the save and restore.
        painter.translate(head);
        painter.rotate(mark.ellipse->angleDeg);
        QColor faint = ink;
        faint.setAlpha(EllipseAlpha);
        painter.setPen(QPen(faint, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(), mark.ellipse->semiMajorPx, mark.ellipse->semiMinorPx);
        painter.restore();
    }
    const QPointF along = head - at;
    const double length = std::hypot(along.x(), along.y());
    painter.setPen(QPen(ink, ArrowPenWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(at, head);
    // A head only on an arrow long enough to carry one.
    if (length < HeadLength)
        return;
    // Both sides of the tip are laid back from the head, 0.45 radians to either side of the shaft.
    // For an arrow along +x ending at (100, 50) the corners fall near (92.8, 53.5) and (92.8,
    // 46.5).
    const double angle = std::atan2(along.y(), along.x());
    QPainterPath tip;
    tip.moveTo(head);
    tip.lineTo(head - HeadLength * QPointF(std::cos(angle - HeadHalfAngle),
                                           std::sin(angle - HeadHalfAngle)));
    tip.lineTo(head - HeadLength * QPointF(std::cos(angle + HeadHalfAngle),
                                           std::sin(angle + HeadHalfAngle)));
    tip.closeSubpath();
    painter.fillPath(tip, ink);
}
