// SPDX-License-Identifier: MIT
#include "app/readingwait.h"

#include "app/errorhold.h"
#include "base/guard.h"
#include "link/TPositionReader.h"

#include <QCursor>
#include <QGuiApplication>

// Ties one reader's start and end signals to the cursor and the error hold. Qt stacks override
// cursors, so each readingStarted needs its readingEnded, or the hourglass stays. The error hold
// is the context object, so its destruction ends both connections.
void showReadingWait(TPositionReader &reader, TErrorHold &errors)
{
    QObject::connect(&reader, &TPositionReader::readingStarted, &errors, [&errors] {
        guard::run([&errors] {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            errors.setHolding(true);
        });
    });
    QObject::connect(&reader, &TPositionReader::readingEnded, &errors, [&errors] {
        guard::run([&errors] {
            QGuiApplication::restoreOverrideCursor();
            errors.setHolding(false);
        });
    });
}
