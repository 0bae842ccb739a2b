// SPDX-License-Identifier: MIT
#include "field/TPrecisionOverlay.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr double EllipsePenWidth = 2.0;
} // namespace

TPrecisionOverlay::TPrecisionOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

QColor TPrecisionOverlay::colour()
{
    return {0, 200, 255};
}

void TPrecisionOverlay::setMeasurement(QPointF meanPx, double longAxisPx, double shortAxisPx,
                                       double angleDeg)
{
    m_mean = meanPx;
    m_ellipse = Ellipse{longAxisPx, shortAxisPx, angleDeg};
    update();
}

void TPrecisionOverlay::setMeasurement(QPointF meanPx)
{
    m_mean = meanPx;
    m_ellipse.reset();
    update();
}

void TPrecisionOverlay::clearMeasurement()
{
    m_mean.reset();
    m_ellipse.reset();
    update();
}

void TPrecisionOverlay::paintEvent(QPaintEvent *)
{
    if (!m_mean)
        return;
    const QPointF centre = *m_mean - QPointF(pos());
    // A mean far off the field (parallel bearings) is dropped in double
    // precision before anything reaches the painter's integer arithmetic.
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return;
    QPainter painter(this);

    if (m_ellipse && std::isfinite(m_ellipse->longAxis) && std::isfinite(m_ellipse->shortAxis)) {
        const double reach = m_ellipse->longAxis / 2.0 + EllipsePenWidth;
        if (QRectF(rect()).adjusted(-reach, -reach, reach, reach).contains(centre)) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(colour(), EllipsePenWidth));
            painter.setBrush(Qt::NoBrush);
            // Pixel (x, y) covers x to x + 1: the ellipse centres on the middle
            // of the cross's pixel.
            painter.translate(centre + QPointF(0.5, 0.5));
            painter.rotate(m_ellipse->angleDeg);
            painter.drawEllipse(QPointF(0, 0), m_ellipse->longAxis / 2.0,
                                m_ellipse->shortAxis / 2.0);
            painter.restore();
        }
    }

    const QRectF nearField = QRectF(rect()).adjusted(-CrossArm, -CrossArm, CrossArm, CrossArm);
    if (!nearField.contains(centre))
        return;
    // Crisp one-pixel arms through the mean's pixel, rounded as the target
    // marker's centre is.
    const QPoint pixel(int(std::lround(centre.x())), int(std::lround(centre.y())));
    painter.setPen(QPen(colour(), 1));
    painter.drawLine(pixel - QPoint(CrossArm, 0), pixel + QPoint(CrossArm, 0));
    painter.drawLine(pixel - QPoint(0, CrossArm), pixel + QPoint(0, CrossArm));
}
