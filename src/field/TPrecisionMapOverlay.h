// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QWidget>

// The precision map on the field, the shaded image alone. It lets the mouse
// through to the field below.
class TPrecisionMapOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit TPrecisionMapOverlay(QWidget *parent = nullptr);

    // The map in this surface's pixels.
    void setMap(const QImage &map);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_map;
};

// The map's legend, a small box over the grid: the bands, and the angle
// spread the map stands for. It lets the mouse through as well.
class TPrecisionMapLegend : public QWidget
{
    Q_OBJECT

public:
    explicit TPrecisionMapLegend(QWidget *parent = nullptr);

    // Resizes the box to its lines.
    void setSpreadText(const QString &spreadText);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont legendFont() const;
    int rowHeight() const;

    QString m_spreadText;
};
