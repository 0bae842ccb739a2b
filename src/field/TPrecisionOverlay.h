// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <QWidget>

#include <optional>

// The transparent surface that draws the precision measurement on the field:
// a cross at the readings' mean and their 95 % ellipse around it. It lets the
// mouse through to what lies below.
class TPrecisionOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit TPrecisionOverlay(QWidget *parent = nullptr);

    // Positions and lengths in the parent panel's pixels, counted as the
    // target marker's centre is (fractions allowed); the surface starts at
    // pos(). The axes are full lengths; the angle turns the long axis from
    // +x towards +y, clockwise on screen as y grows downwards.
    void setMeasurement(QPointF meanPx, double longAxisPx, double shortAxisPx, double angleDeg);
    // One reading has a mean but no spread yet: the cross alone.
    void setMeasurement(QPointF meanPx);
    void clearMeasurement();
    bool hasMeasurement() const { return m_mean.has_value(); }

    // Cyan, clear of the red marker and bearing lines and the amber trail.
    static QColor colour();
    // Longer than the target marker's radius, so the cross shows around a
    // marker standing on the mean.
    static constexpr int CrossArm = 20;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Ellipse
    {
        double longAxis;
        double shortAxis;
        double angleDeg;
    };
    std::optional<QPointF> m_mean;
    std::optional<Ellipse> m_ellipse;
};
