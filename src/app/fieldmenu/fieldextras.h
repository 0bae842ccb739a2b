// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/fieldgeometry.h"
#include "positioning/replytimes.h"

#include <QObject>
#include <QPoint>

#include <optional>

class QAction;
class QMenu;
class QWidget;
class TBaselineChoice;
class TErrorHold;
class TFieldImageItem;
class TGridView;
class TPrecisionMapView;
class TTableCalibration;
class TPositionLogItem;
class TPrecisionView;
class TRzRegIniFile;
class TShape;
class TTerrainPanel;
class TTrailView;

// The field's extras, out of sight until the operator asks for them: the
// target's position and angles in its marker's tooltip, and from the field's
// context menu the trail, the position log, the distance between the beacons,
// the precision measurement and calibration, the millimetre grid, the
// precision map and the field saved or copied as a picture. Each display
// step comes here after the marker has been placed or hidden.
class TFieldExtras : public QObject
{
    Q_OBJECT

public:
    TFieldExtras(TTerrainPanel &terrain, TShape &target, TRzRegIniFile &store, TErrorHold &errors,
                 QWidget &window, QObject *parent = nullptr);

    // At start, once the geometry is known; a setting that cannot be read raises.
    void load(const TFieldGeometry &geometry);
    // After every resize of the field.
    void setGeometry(const TFieldGeometry &geometry);
    // Where a calibration in force puts the target, in pixels from beacon A's
    // centre; nothing without one, or where its bearings do not meet.
    std::optional<QPoint> calibratedPlacement(quint8 angleA, quint8 angleB);
    // The display step: `placed` holds where the target was placed.
    // The position log comes last; its failure raises with everything else
    // on screen already done.
    void shown(std::optional<quint8> angleA, std::optional<quint8> angleB,
               std::optional<QPoint> placed, const TReplyTimes &replyTimes = {});

    // Items of the window's own (the sessions) in the field's menu, right
    // after the position log's.
    void addAfterPositionLog(const QList<QAction *> &actions);
    // What a recorded session notes of the table.
    TBaselineChoice &baselineChoice() const { return *m_baseline; }
    TTableCalibration &tableCalibration() const { return *m_calibration; }

private:
    void showReadout();
    // The field's scale or the beacons' poses changed.
    void followTable();
    void followFrame();
    double pixelsPerMm();

    TShape &m_target;
    TTrailView *m_trail;
    TPositionLogItem *m_log;
    TBaselineChoice *m_baseline;
    TTableCalibration *m_calibration;
    TPrecisionView *m_precision;
    TGridView *m_grid;
    TPrecisionMapView *m_map;
    TFieldImageItem *m_image;
    QMenu *m_menu;
    TFieldGeometry m_geometry;
    // Where the marker stood and the angle bytes of the target's last placement.
    struct Placement
    {
        QPoint at;
        quint8 angleA;
        quint8 angleB;
    };
    std::optional<Placement> m_lastPlacement;
};
