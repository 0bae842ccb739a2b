// SPDX-License-Identifier: MIT
#include "app/widgets/toolwindowparts.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {
// Between the main window's frame and the tool window's.
constexpr int WindowGap = 8;
} // namespace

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

void placeBeside(QWidget &tool, const QWidget &window)
{
    tool.adjustSize();
    const QRect frame = window.frameGeometry();
    const QPoint beside(frame.right() + 1 + WindowGap, frame.top());
    if (const QScreen *screen = window.screen()) {
        if (screen->availableGeometry().contains(QRect(beside, tool.frameGeometry().size())))
            tool.move(beside);
    }
}
