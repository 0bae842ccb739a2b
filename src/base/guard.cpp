// SPDX-License-Identifier: MIT
#include "base/guard.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace guard {

namespace {
int openGeneralBoxes = 0;

void showModalBox(QWidget *parent, const QString &caption, const QString &text,
                  const char *objectName)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QString::fromLatin1(objectName));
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
    showModalBox(QApplication::activeWindow(), QString::fromUtf16(ApplicationTitle),
                 generalErrorText(message), "GeneralErrorBox");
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
