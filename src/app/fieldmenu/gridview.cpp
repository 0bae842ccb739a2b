// SPDX-License-Identifier: MIT
#include "app/fieldmenu/gridview.h"

#include "app/errorhold.h"
#include "field/TGridOverlay.h"
#include "field/TTerrainPanel.h"
#include "settings/RzRegIniFile.h"
#include "settings/settingsnames.h"

#include <QAction>
#include <QMouseEvent>

namespace {
// Lays a millimetre grid over the terrain panel and turns panel pixels into table points. setFrame
// supplies the origin and scale; until it gives a positive scale, no pixel maps to a point. Mouse
// events arrive through an event filter on the panel: moves feed the overlay's pointer position,
// left clicks leave as the clicked signal. load applies the stored flag and setShown the
// operator's choice, and both keep overlay visibility and mouse tracking in step.
const QString GridText = QStringLiteral("Grille (mm)");
} // namespace

TGridView::TGridView(TTerrainPanel &terrain, TRzRegIniFile &store, TErrorHold &errors,
                     QObject *parent)
    : QObject(parent), m_terrain(terrain), m_store(store), m_errors(errors),
      m_overlay(new TGridOverlay(&terrain)), m_action(new QAction(GridText, this))
{
    m_overlay->setObjectName(QStringLiteral("GridOverlay"));
    terrain.addOverlay(m_overlay);
    // Under everything the field draws.
    m_overlay->lower();
    m_overlay->hide();

    m_action->setObjectName(QStringLiteral("actGrid"));
    m_action->setCheckable(true);
    connect(m_action, &QAction::triggered, this,
            [this](bool checked) { m_errors.run([&] { setShown(checked); }); });
    terrain.installEventFilter(this);
}

void TGridView::load()
{
    const bool shown = m_store.ReadFlag(QString(settingsnames::SectionTerrain),
                                        QString(settingsnames::KeyShowGrid), false);
    // setChecked does not emit triggered, so applying the stored flag neither runs setShown nor
    // writes the flag back.
    m_action->setChecked(shown);
    m_overlay->setVisible(shown);
    m_terrain.setMouseTracking(shown);
}

void TGridView::setFrame(QPointF originPx, double pixelsPerMm)
{
    m_originPx = originPx;
    m_pixelsPerMm = pixelsPerMm;
    m_overlay->setFrame(originPx, pixelsPerMm);
}

void TGridView::setShown(bool shown)
{
    // Shown or hidden at once; a refused write only loses it for the next start.
    m_overlay->setVisible(shown);
    m_overlay->setPointer(std::nullopt);
    // The pointer is followed only while its position shows.
    m_terrain.setMouseTracking(shown);
    m_store.WriteFlag(QString(settingsnames::SectionTerrain), QString(settingsnames::KeyShowGrid),
                      shown);
}

std::optional<QPointF> TGridView::tablePoint(QPointF fieldPx) const
{
    // The negated test refuses a NaN scale along with zero and negative ones. With origin (400,
    // 300) and 0.5 pixels per mm, pixel (500, 300) gives (200, 0) mm.
    if (!(m_pixelsPerMm > 0.0))
        return std::nullopt;
    return (fieldPx - m_originPx) / m_pixelsPerMm;
}

bool TGridView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_terrain)
        return false;
    guard::run([&] {
        switch (event->type()) {
        case QEvent::MouseMove:
            // With tracking off, Qt still sends moves while a button is held, so a drag over a
            // hidden grid has to be ignored here.
            if (m_overlay->isVisible())
                m_overlay->setPointer(tablePoint(static_cast<QMouseEvent *>(event)->position()));
            break;
        case QEvent::Leave:
            m_overlay->setPointer(std::nullopt);
            break;
        case QEvent::MouseButtonPress: {
            const auto *press = static_cast<QMouseEvent *>(event);
            // A click reads as a point of the table only while the grid
            // shows the operator which point that is.
            if (press->button() == Qt::LeftButton && m_action->isChecked()) {
                if (const std::optional<QPointF> mm = tablePoint(press->position()))
                    Q_EMIT clicked(*mm);
            }
            break;
        }
        default:
            break;
        }
    });
    // The event is never consumed: the panel goes on to handle it.
    return false;
}
