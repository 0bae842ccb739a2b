// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/fieldgeometry.h"

#include <QObject>
#include <QPoint>

#include <optional>

class QMenu;
class QWidget;
class TBaselineChoice;
class TErrorHold;
class TPositionLogItem;
class TPrecisionView;
class TRzRegIniFile;
class TShape;
class TTerrainPanel;
class TTrailView;

// The field's extras, out of sight until the operator asks for them: the
// target's position and angles in its marker's tooltip, and from the field's
// context menu the trail, the position log, the distance between the beacons
// and the precision measurement. Each display step comes here after the
// marker has been placed or hidden.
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
    // The display step: `placed` holds Rx, Ry when the target was placed.
    // The position log comes last; its failure raises with everything else
    // on screen already done.
    void shown(std::optional<quint8> angleA, std::optional<quint8> angleB,
               std::optional<QPoint> placed);

private:
    void showReadout();

    TShape &m_target;
    TTrailView *m_trail;
    TPositionLogItem *m_log;
    TBaselineChoice *m_baseline;
    TPrecisionView *m_precision;
    QMenu *m_menu;
    TFieldGeometry m_geometry;
    // Rx, Ry and the angle bytes of the target's last placement.
    struct Placement
    {
        QPoint at;
        quint8 angleA;
        quint8 angleB;
    };
    std::optional<Placement> m_lastPlacement;
};
