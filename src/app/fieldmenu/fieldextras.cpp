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

#include "base/saturate.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cmath>

TFieldExtras::TFieldExtras(TTerrainPanel &terrain, TShape &target, TRzRegIniFile &store,
                           TErrorHold &errors, QWidget &window, QObject *parent)
    : QObject(parent), m_target(target),
      m_trail(new TTrailView(terrain, target, store, errors, this)),
      m_log(new TPositionLogItem(errors, window, this)),
      m_baseline(new TBaselineChoice(store, errors, window, this)),
      m_calibration(new TTableCalibration(store, *m_baseline, errors, this)),
      m_precision(
          new TPrecisionView(terrain, target, *m_baseline, *m_calibration, errors, window, this)),
      m_grid(new TGridView(terrain, store, errors, this)),
      m_map(
          new TPrecisionMapView(terrain, target, m_precision->run(), *m_calibration, errors, this)),
      m_image(new TFieldImageItem(terrain, *m_baseline, *m_calibration, *m_precision, errors,
                                  window, this)),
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
    m_geometry = geometry;
    m_precision->setGeometry(geometry);
    // Nothing of the table is drawn until asked for: the distance is not
    // read for a hidden grid or map.
    if (m_grid->action()->isChecked() || m_map->action()->isChecked())
        followFrame();
}

double TFieldExtras::pixelsPerMm()
{
    // The same angles place the target at the same spot whatever the
    // scale, so one factor carries millimetres to the field's pixels.
    return double(m_geometry.baseline) / double(m_baseline->mm());
}

void TFieldExtras::followFrame()
{
    const QPointF origin(m_geometry.origin);
    const double scale = pixelsPerMm();
    m_grid->setFrame(origin, scale);
    m_map->setFrame(origin, scale);
}

void TFieldExtras::followTable()
{
    showReadout();
    m_precision->showOnField();
    followFrame();
}

std::optional<QPoint> TFieldExtras::calibratedPlacement(quint8 angleA, quint8 angleB)
{
    if (!m_calibration->inForce())
        return std::nullopt;
    const std::optional<QPointF> mm = m_calibration->positionMm(angleA, angleB);
    if (!mm)
        return std::nullopt;
    // Bearings nearly parallel put the target kilometres away: held to the
    // 32-bit range before rounding, as the pixel triangulation is.
    const auto pixel = [](double value) {
        constexpr double Limit = 2147483647.0;
        return saturatedInt32(std::llround(std::clamp(value, -Limit, Limit)));
    };
    const double scale = pixelsPerMm();
    return QPoint(pixel(mm->x() * scale), pixel(mm->y() * scale));
}

void TFieldExtras::shown(std::optional<quint8> angleA, std::optional<quint8> angleB,
                         std::optional<QPoint> placed, const TReplyTimes &replyTimes)
{
    std::optional<QPointF> millimetres;
    if (angleA && angleB)
        millimetres = m_calibration->positionMm(*angleA, *angleB);
    if (placed) {
        m_lastPlacement = Placement{*placed, *angleA, *angleB};
        showReadout();
        m_trail->add(*placed, m_geometry.origin);
        if (millimetres)
            m_precision->add(*angleA, *angleB, *millimetres);
    }
    m_log->append(angleA, angleB, placed, millimetres, replyTimes);
}

void TFieldExtras::addAfterPositionLog(const QList<QAction *> &actions)
{
    const QList<QAction *> items = m_menu->actions();
    m_menu->insertActions(items.value(items.indexOf(m_log->action()) + 1), actions);
}

void TFieldExtras::showReadout()
{
    if (!m_lastPlacement)
        return;
    const Placement &last = *m_lastPlacement;
    QString text = positionReadout(last.at.x(), last.at.y(), last.angleA, last.angleB);
    // Bearings that do not meet place the marker at the edge of the 32-bit
    // range, but have no position in millimetres.
    if (const auto mm = m_calibration->positionMm(last.angleA, last.angleB))
        text += QLatin1Char('\n') + millimetresReadout(*mm);
    m_target.setToolTip(text);
}
