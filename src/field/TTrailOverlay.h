// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/TTrail.h"

#include <QWidget>

// The transparent surface that draws the trail's dots on the field, stacked
// under the target marker. It lets the mouse through to what lies below.
class TTrailOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit TTrailOverlay(QWidget *parent = nullptr);

    // The centre of beacon A in the parent panel's pixels: where the trail's
    // centres count from.
    void setOrigin(QPoint origin);
    void add(QPoint centre);
    void clear();
    const TTrail &trail() const { return m_trail; }

    // Amber, clear of the red marker and bearing lines.
    static QColor dotColour();
    static constexpr int DotDiameter = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the dots lie on this surface.
    QRect dotsRect() const;

    TTrail m_trail;
    QPoint m_origin;
};
