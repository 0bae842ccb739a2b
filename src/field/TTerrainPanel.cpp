// SPDX-License-Identifier: MIT
#include "field/TTerrainPanel.h"

#include "field/TShape.h"

#include <QResizeEvent>

#include <algorithm>

// A framed black panel that keeps registered widgets in place: some at a fixed distance from the
// right edge, overlays over the whole inside, and boxes stacked in the bottom-left corner.
// resizeEvent() places them all and emits resized() last, so listeners find the new layout;
// eventFilter() restacks the corner when a watched widget changes on its own. Anchored widgets and
// overlays are held by plain pointer and must outlive any resize, while corner boxes and the
// bottom control may be deleted.
TTerrainPanel::TTerrainPanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette field = palette();
    field.setColor(QPalette::Window, QColor(0, 0, 0));
    setPalette(field);
}

void TTerrainPanel::anchorTopRight(QWidget *child, int designWidth)
{
    // Measured against the design width, not the panel's present one. A child at x 560, 30 wide,
    // in a design of 600 keeps 10 pixels: in a panel 800 wide it goes to 760.
    m_anchors.append({child, designWidth - child->x() - child->width()});
}

void TTerrainPanel::addOverlay(QWidget *child)
{
    m_overlays.append(child);
    child->setGeometry(overlayRect());
}

namespace {
const char *const ControlProperty = "orvelaFieldControl";
} // namespace

void TTerrainPanel::markAsControl(QWidget *child)
{
    child->setProperty(ControlProperty, true);
}

bool TTerrainPanel::isControl(const QWidget *child)
{
    return child->property(ControlProperty).toBool();
}

QRect TTerrainPanel::overlayRect() const
{
    return rect().adjusted(lineWidth(), lineWidth(), -lineWidth(), -lineWidth());
}

void TTerrainPanel::addToCorner(QWidget *child)
{
    m_corner.append(child);
    child->installEventFilter(this);
    placeCorner();
}

void TTerrainPanel::setBottomControl(QWidget *control)
{
    m_bottomControl = control;
    control->installEventFilter(this);
    placeCorner();
}

bool TTerrainPanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // Sent when a child is itself shown or hidden, even while the panel is not visible, which
    // matches the isHidden() tests in placeCorner().
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Resize:
        placeCorner();
        break;
    case QEvent::Move:
        // The corner's own boxes move only here.
        if (watched == m_bottomControl)
            placeCorner();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void TTerrainPanel::placeCorner()
{
    constexpr int Margin = 4;
    constexpr int Gap = 3;
    const QRect field = overlayRect();
    // QRect::bottom() is the last row inside, so 1 is added to get the edge.
    int bottom = field.bottom() + 1 - Margin;
    if (m_bottomControl && !m_bottomControl->isHidden())
        bottom = std::min(bottom, m_bottomControl->y() - Margin);
    for (const QPointer<QWidget> &child : std::as_const(m_corner)) {
        if (!child || child->isHidden())
            continue;
        // With bottom at 296, a box 20 high goes to y 276 and the next one, also 20 high, to 253.
        // Hidden or deleted boxes were skipped above and leave no gap.
        child->move(field.left() + Margin, bottom - child->height());
        bottom -= child->height() + Gap;
    }
}

void TTerrainPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    for (const Anchor &anchor : std::as_const(m_anchors)) {
        const int left = width() - anchor.rightDistance - anchor.child->width();
        // A TShape keeps its own Left, from which centre() is worked out; a plain move() would
        // leave that value stale.
        if (auto *shape = qobject_cast<TShape *>(anchor.child))
            shape->setLeft(left);
        else
            anchor.child->move(left, anchor.child->y());
    }
    for (QWidget *overlay : std::as_const(m_overlays))
        overlay->setGeometry(overlayRect());
    placeCorner();
    Q_EMIT resized();
}
