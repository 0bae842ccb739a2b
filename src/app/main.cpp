// SPDX-License-Identifier: MIT
#include "app/mainform.h"
#include "app/qtarguments.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    TQtArguments qtArguments(argc, argv);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    TMainForm::initialiseApplication(app);
    // Declared after app, so it is destroyed first, while the QApplication that its widgets need
    // still exists.
    TMainForm MainForm;
    MainForm.startUp();
    return QApplication::exec();
}
