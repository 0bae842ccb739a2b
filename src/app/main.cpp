#include "app/mainform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TMainForm::initialiseApplication(app);
    TMainForm MainForm;
    MainForm.startUp();
    return QApplication::exec();
}
