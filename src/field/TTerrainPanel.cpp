// SPDX-License-Identifier: MIT
#include "field/TTerrainPanel.h"

#include "field/TShape.h"

#include <QResizeEvent>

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

void TTerrainPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    for (const Anchor &anchor : std::as_const(m_anchors)) {
        const int left = width() - anchor.rightDistance - anchor.child->width();
        if (auto *shape = qobject_cast<TShape *>(anchor.child))
            shape->setLeft(left);
        else
            anchor.child->move(left, anchor.child->y());
    }
    for (QWidget *overlay : std::as_const(m_overlays))
        overlay->setGeometry(overlayRect());
    Q_EMIT resized();
}
