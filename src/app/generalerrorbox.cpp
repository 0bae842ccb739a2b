// SPDX-License-Identifier: MIT
#include "app/generalerrorbox.h"

#include "base/guard.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace guard {

namespace {
// QPointer goes null by itself when the window is destroyed, so a later failure falls back to the
// active window instead of a dangling pointer.
QPointer<QWidget> mainWindow;

void showModalBox(QWidget *parent, const QString &caption, const QString &text,
                  const char *objectName)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QString::fromLatin1(objectName));
    // Messages carry file names and device paths: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    // Set by hand, so the label stays "OK" whatever translation or platform theme is in force.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    // exec() runs its own event loop until the box closes: timers and other events are still
    // handled meanwhile, and the caller resumes only afterwards.
    box.exec();
}

void showGeneralErrorBox(const QString &text)
{
    showModalBox(mainWindow ? mainWindow.data() : QApplication::activeWindow(),
                 QString::fromUtf16(ApplicationTitle), text, "GeneralErrorBox");
}
} // namespace

void setMainWindow(QWidget *window)
{
    mainWindow = window;
    setErrorReporter(&showGeneralErrorBox);
}

void showErrorDialog(QWidget *parent, const QString &text)
{
    showModalBox(parent, QStringLiteral("Erreur"), text, "ErrorDialog");
}

} // namespace guard
