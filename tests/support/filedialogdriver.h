// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QFileDialog;

// The visible file dialog named `objectName`, once it is up; null when none
// came up in time.
QFileDialog *waitForFileDialog(const QString &objectName);

// Waits for the file dialog named `objectName` and answers it: chooses
// `path` as the dialog reports a choice, or cancels when `path` is empty.
// False when no such dialog came up.
bool answerFileDialog(const QString &objectName, const QString &path);
