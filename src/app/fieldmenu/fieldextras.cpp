// SPDX-License-Identifier: MIT
#include "app/fieldmenu/fieldextras.h"

#include "app/errorhold.h"
#include "app/fieldmenu/baselinechoice.h"
#include "app/fieldmenu/fieldimageitem.h"
#include "app/fieldmenu/gridview.h"
#include "app/fieldmenu/positionlogitem.h"
#include "app/fieldmenu/streamitem.h"
#include "app/fieldmenu/trackingview.h"
#include "app/fieldmenu/trailview.h"
#include "app/plots/plotsview.h"
#include "app/precision/precisionmapview.h"
#include "app/precision/precisionview.h"
#include "app/precision/tablecalibration.h"
#include "app/survey/surveyview.h"
#include "field/TShape.h"
#include "field/TTerrainPanel.h"
#include "positioning/positionreadout.h"
#include "tracking/trackingstage.h"

#include "base/firstfailure.h"
#include "base/guard.h"

#include <QAction>
#include <QMenu>

TFieldExtras::TFieldExtras(TTerrainPanel &terrain, TShape &target, TRzRegIniFile &store,
                           TErrorHold &errors, QWidget &window,
                           std::function<void(const QString &)> showStatus, QObject *parent)
    : QObject(parent), m_target(target),
      m_baseline(new TBaselineChoice(store, errors, window, this)),
      m_calibration(new TTableCalibration(store, *m_baseline, errors, this)),
      m_feed(new TReadingFeed(*m_calibration, this)),
      m_tracking(
          new TTrackingView(terrain, target, store, errors, window, *m_feed, *m_calibration, this)),
      m_plots(new TPlotsView(errors, window, m_tracking->stage(), this)),
      m_trail(new TTrailView(terrain, target, store, errors, *m_feed, *m_tracking, this)),
      m_log(new TPositionLogItem(errors, window, m_tracking->stage(), this)),
      m_stream(
          new TStreamItem(store, errors, window, m_tracking->stage(), std::move(showStatus), this)),
      m_precision(new TPrecisionView(terrain, target, *m_baseline, *m_calibration, errors, window,
                                     *m_feed, this)),
      m_survey(new TSurveyView(terrain, target, *m_baseline, *m_calibration, store, errors, window,
                               *m_feed, this)),
      m_grid(new TGridView(terrain, store, errors, this)),
      m_map(
          new TPrecisionMapView(terrain, target, m_precision->run(), *m_calibration, errors, this)),
      m_image(new TFieldImageItem(terrain, *m_baseline, *m_calibration, *m_precision, errors,
                                  window, this)),
      m_menu(new QMenu(&window))
{
    m_plots->followPrecision(*m_precision);
    connect(&m_tracking->stage(), &TTrackingStage::tracked, this,
            [this](const TTrackedReading &reading) { guard::run([&] { follow(reading); }); });
    m_menu->setObjectName(QStringLiteral("pmTerrain"));
    m_menu->addAction(m_trail->showAction());
    m_menu->addAction(m_trail->clearAction());
    m_menu->addSeparator();
    m_menu->addAction(m_log->action());
    m_menu->addAction(m_stream->action());
    m_menu->addSeparator();
    m_menu->addAction(m_baseline->action());
    m_menu->addAction(m_precision->action());
    m_menu->addAction(m_survey->action());
    m_menu->addSeparator();
    m_menu->addAction(m_grid->action());
    m_menu->addAction(m_map->action());
    m_menu->addAction(m_calibration->forgetAction());
    m_menu->addSeparator();
    m_menu->addAction(m_tracking->trackAction());
    m_menu->addAction(m_tracking->tuneAction());
    m_menu->addAction(m_plots->action());
    m_menu->addSeparator();
    m_menu->addAction(m_image->saveAction());
    m_menu->addAction(m_image->copyAction());
    // Whether a calibration is in force is known from the store's first read.
    connect(m_menu, &QMenu::aboutToShow, this,
            [this, &errors] { errors.run([this] { m_calibration->calibration(); }); });

    // The field's scale follows the distance; positions follow the poses.
    connect(m_baseline, &TBaselineChoice::changed, this,
            [this] { guard::run([this] { followTable(); }); });
    connect(m_calibration, &TTableCalibration::changed, this,
            [this] { guard::run([this] { followTable(); }); });
    for (QAction *drawing : {m_grid->action(), m_map->action()}) {
        connect(drawing, &QAction::toggled, this, [this](bool shown) {
            guard::run([&] {
                if (shown)
                    followFrame();
            });
        });
    }
    connect(m_grid, &TGridView::clicked, this,
            [this](QPointF mm) { guard::run([&] { m_precision->fillTruePosition(mm); }); });

    // The markers and letters leave a right-click to the panel, and the
    // overlays let the mouse through: the menu opens anywhere on the field.
    terrain.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&terrain, &QWidget::customContextMenuRequested, this, [this, &terrain](QPoint at) {
        guard::run([&] { m_menu->popup(terrain.mapToGlobal(at)); });
    });
}

void TFieldExtras::load(const TFieldGeometry &geometry)
{
    setGeometry(geometry);
    // Each extra loads on its own: one that cannot read its settings leaves
    // the others as kept, and the first failure is told once all have loaded.
    TFirstFailure failures;
    failures.run([&] { m_trail->load(geometry.origin); });
    failures.run([this] { m_grid->load(); });
    failures.run([this] { m_tracking->load(); });
    failures.run([this] { m_stream->load(); });
    failures.raise();
}

TTrackingStage &TFieldExtras::trackingStage() const
{
    return m_tracking->stage();
}

void TFieldExtras::setGeometry(const TFieldGeometry &geometry)
{
    m_feed->setFieldGeometry(geometry);
    m_precision->setGeometry(geometry);
    m_survey->setGeometry(geometry);
    // Nothing of the table is drawn until asked for: the distance is not
    // read for a hidden grid or map.
    if (m_grid->action()->isChecked() || m_map->action()->isChecked())
        followFrame();
}

void TFieldExtras::followFrame()
{
    const TFieldGeometry &geometry = m_feed->fieldGeometry();
    const QPointF origin(geometry.origin);
    const double scale = pixelsPerMm(geometry, m_baseline->mm());
    m_grid->setFrame(origin, scale);
    m_map->setFrame(origin, scale);
}

void TFieldExtras::followTable()
{
    // The marker stays where it is; its millimetres follow the new poses.
    // The tracker's target stood on the table of before: it starts again.
    m_tracking->stage().reset();
    if (m_lastPlaced) {
        TPlacedReading &placed = m_lastPlaced->placed;
        placed.mm = m_calibration->positionMm(*placed.reading.angleA, *placed.reading.angleB);
    }
    showReadout();
    m_precision->showOnField();
    m_survey->followTable();
    followFrame();
}

void TFieldExtras::follow(const TTrackedReading &reading)
{
    if (!reading.placed.pixels)
        return;
    m_lastPlaced = reading;
    showReadout();
}

void TFieldExtras::addAfterPositionLog(const QList<QAction *> &actions)
{
    const QList<QAction *> items = m_menu->actions();
    m_menu->insertActions(items.value(items.indexOf(m_log->action()) + 1), actions);
}

void TFieldExtras::showReadout()
{
    if (!m_lastPlaced)
        return;
    const TPlacedReading &last = m_lastPlaced->placed;
    QString text = positionReadout(last.pixels->x(), last.pixels->y(), *last.reading.angleA,
                                   *last.reading.angleB);
    // Bearings that do not meet place the marker at the edge of the 32-bit
    // range, but have no position in millimetres.
    if (last.mm)
        text += QLatin1Char('\n') + millimetresReadout(*last.mm);
    if (m_lastPlaced->tracking && m_lastPlaced->step.estimate) {
        const TTrackEstimate &estimate = *m_lastPlaced->step.estimate;
        text += QLatin1Char('\n') + motionReadout(estimate.speedMmS(), estimate.headingDeg());
    }
    m_target.setToolTip(text);
}
