// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The parts of the tool windows that stand beside the main one (the
// precision panel, the survey): named for tests and screen readers.

// A line of plain text.
QLabel *toolWindowLine(QWidget *parent, const char *name);
// A button that leaves the keyboard with the main window when clicked.
QPushButton *toolWindowButton(QWidget *parent, const char *name, const QString &text);
// Sizes `tool` and moves it beside `window`'s right edge when the screen has
// room, so that the field stays in sight; otherwise it stands where the
// window system puts it.
void placeBeside(QWidget &tool, const QWidget &window);
