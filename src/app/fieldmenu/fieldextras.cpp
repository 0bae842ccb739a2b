// SPDX-License-Identifier: MIT
#include "app/fieldmenu/fieldextras.h"

#include "app/errorhold.h"
#include "app/fieldmenu/baselinechoice.h"
#include "app/fieldmenu/fieldimageitem.h"
#include "app/fieldmenu/gridview.h"
#include "app/fieldmenu/positionlogitem.h"
#include "app/fieldmenu/trailview.h"
#include "app/precision/precisionmapview.h"
#include "app/precision/precisionview.h"
#include "app/precision/tablecalibration.h"
#include "field/TShape.h"
#include "field/TTerrainPanel.h"
#include "positioning/positionreadout.h"

#include "base/guard.h"

#include <QAction>
#include <QMenu>

TFieldExtras::TFieldExtras(TTerrainPanel &terrain, TShape &target, TRzRegIniFile &store,
                           TErrorHold &errors, QWidget &window, QObject *parent)
    : QObject(parent), m_target(target),
      m_baseline(new TBaselineChoice(store, errors, window, this)),
      m_calibration(new TTableCalibration(store, *m_baseline, errors, this)),
      m_feed(new TReadingFeed(*m_calibration, this)),
      m_trail(new TTrailView(terrain, target, store, errors, *m_feed, this)),
      m_log(new TPositionLogItem(errors, window, *m_feed, this)),
      m_precision(new TPrecisionView(terrain, target, *m_baseline, *m_calibration, errors, window,
                                     *m_feed, this)),
      m_grid(new TGridView(terrain, store, errors, this)),
      m_map(
          new TPrecisionMapView(terrain, target, m_precision->run(), *m_calibration, errors, this)),
      m_image(new TFieldImageItem(terrain, *m_baseline, *m_calibration, *m_precision, errors,
                                  window, this)),
      m_menu(new QMenu(&window))
{
    connect(m_feed, &TReadingFeed::published, this,
            [this](const TPlacedReading &placed) { guard::run([&] { follow(placed); }); });
    m_menu->setObjectName(QStringLiteral("pmTerrain"));
    m_menu->addAction(m_trail->showAction());
    m_menu->addAction(m_trail->clearAction());
    m_menu->addSeparator();
    m_menu->addAction(m_log->action());
    m_menu->addSeparator();
    m_menu->addAction(m_baseline->action());
    m_menu->addAction(m_precision->action());
    m_menu->addSeparator();
    m_menu->addAction(m_grid->action());
    m_menu->addAction(m_map->action());
    m_menu->addAction(m_calibration->forgetAction());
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
    m_trail->load(geometry.origin);
    m_grid->load();
}

void TFieldExtras::setGeometry(const TFieldGeometry &geometry)
{
    m_feed->setFieldGeometry(geometry);
    m_precision->setGeometry(geometry);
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
    if (m_lastPlaced)
        m_lastPlaced->mm =
            m_calibration->positionMm(*m_lastPlaced->reading.angleA, *m_lastPlaced->reading.angleB);
    showReadout();
    m_precision->showOnField();
    followFrame();
}

void TFieldExtras::follow(const TPlacedReading &placed)
{
    if (!placed.pixels)
        return;
    m_lastPlaced = placed;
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
    const TPlacedReading &last = *m_lastPlaced;
    QString text = positionReadout(last.pixels->x(), last.pixels->y(), *last.reading.angleA,
                                   *last.reading.angleB);
    // Bearings that do not meet place the marker at the edge of the 32-bit
    // range, but have no position in millimetres.
    if (last.mm)
        text += QLatin1Char('\n') + millimetresReadout(*last.mm);
    m_target.setToolTip(text);
}
