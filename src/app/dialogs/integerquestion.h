// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QInputDialog;
class QWidget;

// Asks the operator for a whole number between `minimum` and `maximum`,
// `value` first, in a dialog opened, not run: a reading in progress goes on
// pumping the one event loop while the question is on screen. The dialog
// deletes itself once closed; the caller connects to its intValueSelected.
// It carries `objectName` for tests and screen readers.
QInputDialog *askInteger(QWidget &window, const QString &objectName, const QString &prompt,
                         int minimum, int maximum, int value);
