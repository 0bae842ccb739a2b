// SPDX-License-Identifier: MIT
#include "base/guard.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace guard {

namespace {
int openGeneralBoxes = 0;
QPointer<QWidget> mainWindow;

void showModalBox(QWidget *parent, const QString &caption, const QString &text,
                  const char *objectName)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QString::fromLatin1(objectName));
    // Messages carry file names and device paths: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}
} // namespace

QString generalErrorText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showGeneralError(const QString &message)
{
    ++openGeneralBoxes;
    struct Closing
    {
        ~Closing() { --openGeneralBoxes; }
    } closing;
    showModalBox(mainWindow ? mainWindow.data() : QApplication::activeWindow(),
                 QString::fromUtf16(ApplicationTitle), generalErrorText(message),
                 "GeneralErrorBox");
}

void setMainWindow(QWidget *window)
{
    mainWindow = window;
}

void logUnknownException() noexcept
{
    qCritical("A handler ended on an exception of unknown type; it was ignored.");
}

bool generalErrorBoxOpen()
{
    return openGeneralBoxes > 0;
}

void showErrorDialog(QWidget *parent, const QString &text)
{
    showModalBox(parent, QStringLiteral("Erreur"), text, "ErrorDialog");
}

} // namespace guard
