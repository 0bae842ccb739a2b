// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QWidget>

// The precision map on the field: the shaded image, and its legend in the
// bottom-left corner. It lets the mouse through to the field below.
class TPrecisionMapOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit TPrecisionMapOverlay(QWidget *parent = nullptr);

    // The map in this surface's pixels, and the angle spread it stands for.
    void setMap(const QImage &map, const QString &spreadText);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawLegend(QPainter &painter);

    QImage m_map;
    QString m_spreadText;
};
