// SPDX-License-Identifier: MIT
// orvela-screenshot FILE [WINDOW-TITLE]: saves the X display (or the window
// with that title, with its frame) as a PNG. Used by the demo under Xvfb.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: orvela-screenshot FILE [X Y W H]\n";
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        err << "no screen\n";
        return 1;
    }
    QPixmap shot;
    if (args.size() >= 6)
        shot = screen->grabWindow(0, args[2].toInt(), args[3].toInt(), args[4].toInt(),
                                  args[5].toInt());
    else
        shot = screen->grabWindow(0);
    if (shot.isNull() || !shot.save(args[1], "PNG")) {
        err << "could not save " << args[1] << "\n";
        return 1;
    }
    return 0;
}
