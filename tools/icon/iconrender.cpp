// SPDX-License-Identifier: MIT
#include "iconrender.h"

#include "app/widgets/emblem.h"

#include <QPainter>

QImage renderDesktopIcon(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    // The emblem is wider than high.
    const qreal scale = qreal(size) / BeaconEmblemSize.width();
    p.translate(0, (size - BeaconEmblemSize.height() * scale) / 2);
    p.scale(scale, scale);
    paintBeaconEmblem(p);
    return icon;
}
