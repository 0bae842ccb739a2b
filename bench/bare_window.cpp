// SPDX-License-Identifier: MIT
// bare-window: what bench_startup compares the tool's start with, a main
// window of the tool's size holding nothing but Qt's own parts.
#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setCentralWidget(new QWidget(&window));
    window.statusBar()->showMessage(QStringLiteral("ready"));
    window.resize(660, 698);
    window.show();
    return QApplication::exec();
}
