// SPDX-License-Identifier: MIT
// orvela-icon DIR NAME SIZE...: renders the window's emblem as DIR/SIZExSIZE/apps/NAME.png
// for each SIZE, in the hicolor layout. Runs at build time (QT_QPA_PLATFORM=offscreen), so
// the desktop icons always show what the window draws.
#include "app/widgets/emblem.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

namespace {

// The emblem is wider than high: scaled to the icon's width, centred vertically.
QImage renderIcon(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    const qreal scale = qreal(size) / BeaconEmblemSize.width();
    p.translate(0, (size - BeaconEmblemSize.height() * scale) / 2);
    p.scale(scale, scale);
    paintBeaconEmblem(p);
    return icon;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() < 4) {
        err << "usage: orvela-icon DIR NAME SIZE...\n";
        return 2;
    }
    const QDir root(args[1]);
    const QString name = args[2];
    for (const QString &sizeText : args.mid(3)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size <= 0) {
            err << "not a size: " << sizeText << "\n";
            return 2;
        }
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = root.filePath(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (!root.mkpath(dir) || !renderIcon(size).save(file, "PNG")) {
            err << "could not write " << file << "\n";
            return 1;
        }
    }
    return 0;
}
