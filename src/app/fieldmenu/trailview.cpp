// SPDX-License-Identifier: MIT
#include "app/fieldmenu/trailview.h"

#include "base/guard.h"
#include "positioning/readingfeed.h"
#include "tracking/trackingstage.h"

#include "app/errorhold.h"
#include "app/fieldmenu/trackingview.h"
#include "field/TShape.h"
#include "field/TTerrainPanel.h"
#include "field/TTrailOverlay.h"
#include "settings/RzRegIniFile.h"
#include "settings/settingsnames.h"

#include <QAction>

namespace {
// Draws the trail of past target positions under the marker. The tracking stage's signal feeds it:
// each shown reading with a position adds one point, filtered or raw depending on whether the
// tracker ran. The menu actions only change visibility or clear the points, and load restores the
// origin and the stored visibility at start.
const QString ShowTrailText = QStringLiteral("Afficher la trace");
const QString ClearTrailText = QStringLiteral("Effacer la trace");
} // namespace

TTrailView::TTrailView(TTerrainPanel &terrain, TShape &target, TRzRegIniFile &store,
                       TErrorHold &errors, TReadingFeed &feed, TTrackingView &tracking,
                       QObject *parent)
    : QObject(parent), m_store(store), m_errors(errors), m_overlay(new TTrailOverlay(&terrain)),
      m_show(new QAction(ShowTrailText, this)), m_clear(new QAction(ClearTrailText, this))
{
    m_overlay->setObjectName(QStringLiteral("TrailOverlay"));
    terrain.addOverlay(m_overlay);
    m_overlay->stackUnder(&target);
    m_overlay->hide();

    m_show->setObjectName(QStringLiteral("actShowTrail"));
    m_show->setCheckable(true);
    connect(m_show, &QAction::triggered, this,
            [this](bool checked) { m_errors.run([&] { setShown(checked); }); });
    // The lambda holds feed and tracking by reference, so both must outlive this view or at least
    // the stage's last signal. Points are added whether or not the trail shows.
    connect(&tracking.stage(), &TTrackingStage::tracked, this,
            [this, &feed, &tracking](const TTrackedReading &reading) {
                guard::run([&] {
                    // When the tracker ran but has no estimate, the reading adds no point; falling
                    // back to the raw position would mix both kinds in one trail.
                    const std::optional<QPoint> at =
                        reading.tracking ? tracking.filteredPixels(reading) : reading.placed.pixels;
                    if (!at || !reading.placed.shown)
                        return;
                    // Points are relative to the origin, so the current one is set before each
                    // add.
                    m_overlay->setOrigin(feed.fieldGeometry().origin);
                    m_overlay->add(*at);
                });
            });
    m_clear->setObjectName(QStringLiteral("actClearTrail"));
    connect(m_clear, &QAction::triggered, this,
            [this] { m_errors.run([this] { m_overlay->clear(); }); });
}

void TTrailView::load(QPoint origin)
{
    // Set before the flag is read, so the origin is in place even if that read raises.
    m_overlay->setOrigin(origin);
    const bool shown = m_store.ReadFlag(QString(settingsnames::SectionTerrain),
                                        QString(settingsnames::KeyShowTrail), false);
    // This does not emit triggered, so loading the flag does not write it back.
    m_show->setChecked(shown);
    m_overlay->setVisible(shown);
}

void TTrailView::setShown(bool shown)
{
    // Shown or hidden at once; a refused write only loses the choice for the
    // next start.
    m_overlay->setVisible(shown);
    m_store.WriteFlag(QString(settingsnames::SectionTerrain), QString(settingsnames::KeyShowTrail),
                      shown);
}
