// SPDX-License-Identifier: MIT
#include "app/fieldextras.h"

#include "app/baselinechoice.h"
#include "app/errorhold.h"
#include "app/positionlogitem.h"
#include "app/precisionview.h"
#include "app/trailview.h"
#include "positioning/TShape.h"
#include "positioning/TTerrainPanel.h"
#include "positioning/millimetres.h"
#include "positioning/positionreadout.h"

#include <QMenu>

// Builds the field's extras, hangs their actions in one context menu and hands them the display
// steps. Each step enters by shown(), which works out the millimetres, then updates the tooltip,
// the trail and the precision measurement when the target was placed, and ends with the log. The
// last placement is kept, so a changed distance can rewrite the tooltip without a new reading. The
// geometry has to be set before the first step, because the trail is given its origin with every
// point.
TFieldExtras::TFieldExtras(TTerrainPanel &terrain, TShape &target, TRzRegIniFile &store,
                           TErrorHold &errors, QWidget &window, QObject *parent)
    : QObject(parent), m_target(target),
      m_trail(new TTrailView(terrain, target, store, errors, this)),
      m_log(new TPositionLogItem(errors, window, this)),
      m_baseline(new TBaselineChoice(store, errors, window, this)),
      m_precision(new TPrecisionView(terrain, target, *m_baseline, errors, window, this)),
      m_menu(new QMenu(&window))
{
    m_menu->setObjectName(QStringLiteral("pmTerrain"));
    m_menu->addAction(m_trail->showAction());
    m_menu->addAction(m_trail->clearAction());
    m_menu->addSeparator();
    m_menu->addAction(m_log->action());
    m_menu->addSeparator();
    m_menu->addAction(m_baseline->action());
    m_menu->addAction(m_precision->action());

    // Without this the tooltip would keep the millimetres of the old distance until the next
    // placement.
    connect(m_baseline, &TBaselineChoice::changed, this, [this](int oldMm, int newMm) {
        guard::run([&] {
            showReadout();
            m_precision->rescale(oldMm, newMm);
        });
    });

    // The markers and letters leave a right-click to the panel, and the
    // overlays let the mouse through: the menu opens anywhere on the field.
    terrain.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&terrain, &QWidget::customContextMenuRequested, this, [this, &terrain](QPoint at) {
        guard::run([&] { m_menu->popup(terrain.mapToGlobal(at)); });
    });
}

void TFieldExtras::load(const TFieldGeometry &geometry)
{
    // Geometry first: if the trail's load raises, later steps still have their origin.
    setGeometry(geometry);
    m_trail->load(geometry.origin);
}

void TFieldExtras::setGeometry(const TFieldGeometry &geometry)
{
    m_geometry = geometry;
    m_precision->setGeometry(geometry);
}

void TFieldExtras::shown(std::optional<quint8> angleA, std::optional<quint8> angleB,
                         std::optional<QPoint> placed)
{
    std::optional<QPointF> millimetres;
    // Not tied to a placement: the log takes the millimetres either way, and they stay empty when
    // an angle is missing.
    if (angleA && angleB)
        millimetres = positionMm(*angleA, *angleB, m_baseline->mm());
    if (placed) {
        // A placement must come with both angles, which are read here without a test. Steps that
        // place nothing leave the last one standing.
        m_lastPlacement = Placement{*placed, *angleA, *angleB};
        showReadout();
        m_trail->add(*placed, m_geometry.origin);
        if (millimetres)
            m_precision->add(*angleA, *angleB, *millimetres);
    }
    m_log->append(angleA, angleB, placed, millimetres);
}

void TFieldExtras::showReadout()
{
    if (!m_lastPlacement)
        return;
    const Placement &last = *m_lastPlacement;
    QString text = positionReadout(last.at.x(), last.at.y(), last.angleA, last.angleB);
    // Bearings that do not meet place the marker at the edge of the 32-bit
    // range, but have no position in millimetres.
    if (const auto mm = positionMm(last.angleA, last.angleB, m_baseline->mm()))
        text += QLatin1Char('\n') + millimetresReadout(*mm);
    m_target.setToolTip(text);
}
