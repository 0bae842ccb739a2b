// SPDX-License-Identifier: MIT
#include "app/widgets/emblem.h"

#include <QPainter>
#include <QPainterPath>

// Draws the beacon picture in fixed coordinates of an 80 x 70 area. beaconEmblem() hands a painter
// on a new pixmap to paintBeaconEmblem(), which accepts a painter on another surface just as well.
// Later shapes cover earlier ones, so the head hides the point where the beams meet.
QPixmap beaconEmblem()
{
    QPixmap picture(BeaconEmblemSize);
    // A new pixmap's content is undefined until it is filled.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    paintBeaconEmblem(p);
    return picture;
}

void paintBeaconEmblem(QPainter &p)
{
    // Paired with restore() at the end, so the caller's pen, brush, font and hints come back
    // unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // Laser fan sweeping to the right.
    const QPointF head(26, 22);
    // Each beam is fainter, thinner and lower than the last: alpha runs 200, 155, 110, 65, width
    // 1.6 down to 0.7, and the right end from y = 8 to y = 41.
    for (int i = 0; i < 4; ++i) {
        QColor beam(255, 0, 0, 200 - i * 45);
        p.setPen(QPen(beam, 1.6 - i * 0.3));
        p.drawLine(head, QPointF(78, 8 + i * 11));
    }

    // Mast and base.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    QPainterPath mast;
    mast.moveTo(22, 30);
    mast.lineTo(30, 30);
    mast.lineTo(35, 60);
    mast.lineTo(17, 60);
    mast.closeSubpath();
    p.drawPath(mast);
    p.setBrush(QColor(60, 60, 60));
    p.drawRoundedRect(QRectF(8, 60, 36, 7), 2, 2);

    // Beacon head, a yellow dome as on the field.
    p.setPen(QPen(QColor(0, 0, 128), 1.5));
    p.setBrush(QColor(255, 255, 225));
    p.drawEllipse(QRectF(14, 10, 24, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0));
    p.drawEllipse(QRectF(23, 18, 7, 7));

    // The letter of the field's markers.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0, 0, 128));
    p.drawText(QRectF(44, 50, 34, 16), Qt::AlignCenter, QStringLiteral("Laser"));
    p.restore();
}
