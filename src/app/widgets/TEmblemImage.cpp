// SPDX-License-Identifier: MIT
#include "app/widgets/TEmblemImage.h"

#include "app/widgets/emblem.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

TEmblemImage::TEmblemImage(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // A picture that never gets painted (a window too small to show it) still
    // gives the window its icon, at the event loop's first pass.
    QTimer::singleShot(0, this, &TEmblemImage::ensureDrawn);
}

void TEmblemImage::ensureDrawn()
{
    if (!pixmap().isNull())
        return;
    const QPixmap emblem = beaconEmblem();
    setPixmap(emblem);
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(QIcon(emblem));
}

void TEmblemImage::paintEvent(QPaintEvent *event)
{
    ensureDrawn();
    QLabel::paintEvent(event);
}
