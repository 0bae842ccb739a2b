// SPDX-License-Identifier: MIT
#include "app/fieldmenu/trackingview.h"

#include "app/dialogs/trackingdialog.h"
#include "app/errorhold.h"
#include "base/firstfailure.h"
#include "base/guard.h"
#include "base/saturate.h"
#include "field/TShape.h"
#include "field/TTerrainPanel.h"
#include "field/TTrackOverlay.h"
#include "positioning/readingfeed.h"
#include "settings/trackingsetting.h"
#include "tracking/trackingstage.h"

#include <QAction>

#include <algorithm>
#include <cmath>

namespace {
// Puts the tracking stage's output on the terrain panel and lets the operator switch and tune the
// tracker. The stage emits tracked for a reading, and follow turns its estimate from millimetres
// into pixels for the overlay, using the feed's geometry and the table's distance. Settings go the
// other way: load, setTracking and ask put values in force on the stage, the last two before
// storing them, so a failed write leaves the running tracker on the new choice.
const QString TrackText = QStringLiteral("Suivi (filtre)");
const QString TuneText = QStringLiteral("Agilité du suivi…");
} // namespace

QString rejectedAnglesText(int count)
{
    return QStringLiteral("Angles rejetés : %1").arg(count);
}

TTrackingView::TTrackingView(TTerrainPanel &terrain, TShape &target, TRzRegIniFile &store,
                             TErrorHold &errors, QWidget &window, TReadingFeed &feed,
                             TTableSource &table, QObject *parent)
    : QObject(parent), m_store(store), m_errors(errors), m_window(window), m_feed(feed),
      m_table(table), m_setting(new TTrackingSetting(store)),
      m_stage(new TTrackingStage(feed, table, this)), m_overlay(new TTrackOverlay(&terrain)),
      m_track(new QAction(TrackText, this)), m_tune(new QAction(TuneText, this))
{
    m_overlay->setObjectName(QStringLiteral("TrackOverlay"));
    terrain.addOverlay(m_overlay);
    // The line starts under the marker, as the trail does.
    m_overlay->stackUnder(&target);
    m_overlay->hide();

    m_track->setObjectName(QStringLiteral("actTracking"));
    m_track->setCheckable(true);
    connect(m_track, &QAction::triggered, this,
            [this](bool checked) { m_errors.run([&] { setTracking(checked); }); });
    m_tune->setObjectName(QStringLiteral("actTrackingTuning"));
    connect(m_tune, &QAction::triggered, this, [this] { m_errors.run([this] { ask(); }); });
    connect(m_stage, &TTrackingStage::tracked, this,
            [this](const TTrackedReading &reading) { guard::run([&] { follow(reading); }); });
}

TTrackingView::~TTrackingView()
{
    // The setting is given no parent, unlike the stage and the actions, so this class has to
    // delete it.
    delete m_setting;
}

void TTrackingView::load()
{
    // A value that cannot be read is reported after the others are in
    // force, its default standing for it.
    TFirstFailure unreadable;
    // This first read only catches the failure; the second one below supplies the values to work
    // with.
    unreadable.run([this] { m_setting->values(); });
    // The tuning first: a tracker turned on starts with its own.
    const TTrackingValues values = m_setting->values();
    m_stage->setSettings({values.agilityMps2, values.lagMsA, values.lagMsB});
    // Only triggered is connected, and setChecked does not emit it, so setTracking does not run
    // and nothing is written during the load.
    m_track->setChecked(values.on);
    m_stage->setEnabled(values.on);
    m_overlay->setCornerText(values.on ? rejectedAnglesText(0) : QString());
    m_overlay->setVisible(values.on);
    unreadable.raise();
}

void TTrackingView::setTracking(bool on)
{
    // At once; a refused write only loses the choice for the next start.
    m_stage->setEnabled(on);
    // Cleared in both directions, so that a line from an earlier run does not reappear before the
    // first new estimate.
    m_overlay->setMotion(std::nullopt);
    m_overlay->setCornerText(on ? rejectedAnglesText(0) : QString());
    m_overlay->setVisible(on);
    m_setting->setOn(on);
}

void TTrackingView::ask()
{
    // The dialog opens on the values in force in the stage, which may differ from the stored ones
    // after a refused write.
    const TTrackerSettings now = m_stage->settings();
    auto *dialog = new TTrackingDialog(m_window, now.agilityMps2, now.lagMsA, now.lagMsB);
    connect(dialog, &TTrackingDialog::chosen, this,
            [this](double agility, double lagMsA, double lagMsB) {
                m_errors.run([&] {
                    m_stage->setSettings({agility, lagMsA, lagMsB});
                    // The stored values are read again so that the on flag goes back unchanged
                    // with the new tuning.
                    TTrackingValues values = m_setting->values();
                    values.agilityMps2 = agility;
                    values.lagMsA = lagMsA;
                    values.lagMsB = lagMsB;
                    m_setting->set(values);
                });
            });
}

double TTrackingView::pixelsPerMm() const
{
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // arguments.
    return ::pixelsPerMm(m_feed.fieldGeometry(), m_table.distanceMm());
}

std::optional<QPoint> TTrackingView::filteredPixels(const TTrackedReading &reading) const
{
    if (!reading.tracking || !reading.step.estimate)
        return std::nullopt;
    const double scale = pixelsPerMm();
    const QPointF at = reading.step.estimate->positionMm * scale;
    // At 0.25 pixels per mm, an estimate at (1200, 800) mm lands on pixel (300, 200), counted from
    // the origin.
    return QPoint(saturatedPixel(at.x()), saturatedPixel(at.y()));
}

void TTrackingView::follow(const TTrackedReading &reading)
{
    // A reading that is not shown leaves the overlay as the previous one set it.
    if (!reading.tracking || !reading.placed.shown)
        return;
    m_overlay->setOrigin(m_feed.fieldGeometry().origin);
    m_overlay->setCornerText(rejectedAnglesText(reading.rejectedTotal));
    // Without an estimate the motion is removed, yet the rejected count above has already been
    // brought up to date.
    const std::optional<QPoint> at = filteredPixels(reading);
    if (!at) {
        m_overlay->setMotion(std::nullopt);
        return;
    }
    // Velocity takes the same scale as position: 200 mm/s at 0.25 pixels per mm is passed as 50
    // pixels per second.
    m_overlay->setMotion(QPointF(*at), reading.step.estimate->velocityMmS * pixelsPerMm());
}
