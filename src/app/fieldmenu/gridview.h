// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointF>

#include <optional>

class QAction;
class TErrorHold;
class TGridOverlay;
class TRzRegIniFile;
class TTerrainPanel;

// The millimetre grid from the field's menu, kept in the settings, and the
// field's pixels read as table millimetres while the grid shows: under the
// pointer, and where the operator clicks.
class TGridView : public QObject
{
    Q_OBJECT

public:
    TGridView(TTerrainPanel &terrain, TRzRegIniFile &store, TErrorHold &errors,
              QObject *parent = nullptr);

    QAction *action() const { return m_action; }
    TGridOverlay *overlay() const { return m_overlay; }

    // At start; a flag the store cannot read raises.
    void load();
    // The table's origin in the field's pixels, and its scale.
    void setFrame(QPointF originPx, double pixelsPerMm);

Q_SIGNALS:
    // A left click on the field while the grid shows, at this point of the
    // table.
    void clicked(QPointF mm);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setShown(bool shown);
    std::optional<QPointF> tablePoint(QPointF fieldPx) const;

    TTerrainPanel &m_terrain;
    TRzRegIniFile &m_store;
    TErrorHold &m_errors;
    TGridOverlay *m_overlay;
    QAction *m_action;
    QPointF m_originPx;
    double m_pixelsPerMm = 0.0;
};
