// SPDX-License-Identifier: MIT
#include "app/widgets/toolwindowparts.h"

#include <QLabel>
#include <QPushButton>

QLabel *toolWindowLine(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton *toolWindowButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // A click leaves the keyboard with the main window.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}
