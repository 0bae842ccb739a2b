// SPDX-License-Identifier: MIT
// orvela-icon DIR NAME SIZE...: renders the window's emblem as DIR/SIZExSIZE/apps/NAME.png
// for each SIZE, in the hicolor layout. The icons are committed under packaging/icons;
// the refresh-icons target runs this over them after the emblem changes.
#include "iconrender.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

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
        if (!root.mkpath(dir) || !renderDesktopIcon(size).save(file, "PNG")) {
            err << "could not write " << file << "\n";
            return 1;
        }
    }
    return 0;
}
