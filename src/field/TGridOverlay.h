// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <QWidget>

#include <optional>

// The table's frame drawn on the field: a thin line every 100 mm, a stronger
// one every 500 mm, labelled in metres along the top and left edges, and the
// position under the mouse pointer in the bottom-right corner. It lets the
// mouse through to the field below.
class TGridOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit TGridOverlay(QWidget *parent = nullptr);

    // The table's origin in the parent panel's pixels, and its scale.
    void setFrame(QPointF originPx, double pixelsPerMm);
    // The table point under the pointer, or nothing once it has left.
    void setPointer(std::optional<QPointF> mm);

    static constexpr int FineStepMm = 100;
    static constexpr int CoarseStepMm = 500;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawLines(QPainter &painter, int stepMm, const QColor &colour);
    void drawLabels(QPainter &painter);
    void drawPointer(QPainter &painter);

    QPointF m_originPx;
    double m_pixelsPerMm = 0.0;
    std::optional<QPointF> m_pointer;
};
