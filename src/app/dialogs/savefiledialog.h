// SPDX-License-Identifier: MIT
#pragma once

#include <QFileDialog>
#include <QString>

#include <functional>

class QWidget;
class TErrorHold;

// How a save dialog treats a file that already exists.
enum class ExistingFile {
    Replace, // the caller truncates it: the operator confirms first
    Extend,  // the caller appends to it: nothing to confirm
};

// Asks for a file to write into without an event loop of its own, so that a
// reading in progress goes on reading while the dialog is up: the dialog
// opens window-modal and returns at once; `chosen` runs under `errors` once
// the operator has picked a file (and confirmed replacing it), so that its
// failure waits for a reading in progress. Cancelling runs
// nothing. The dialog carries `objectName` for tests and screen readers.
void askFileToWrite(QWidget *parent, TErrorHold &errors, const QString &objectName,
                    const QString &caption, const QString &filter, ExistingFile existing,
                    std::function<void(const QString &path)> chosen);
