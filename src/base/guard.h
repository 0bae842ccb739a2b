// SPDX-License-Identifier: MIT
#pragma once

#include "base/errors.h"

#include <QString>

class QWidget;

namespace guard {

// The application's title: names the program and captions the general error box.
inline constexpr char16_t ApplicationTitle[] = u"Démonstration balises laser";

// The general error box's text: the message with a full stop appended when its
// last character sorts after ".".
QString generalErrorText(const QString &message);

// Shows the general error box (application title, error icon, OK) and returns
// once the operator has dismissed it. The box stands over the main window.
void showGeneralError(const QString &message);

// The window the general error box stands over. While another program has
// the focus no window of ours is active, and a box without a parent would
// open behind that program. Null until the main window exists.
void setMainWindow(QWidget *window);

// Notes, in the program's log, an exception that carries no message.
void logUnknownException() noexcept;

// True while a general error box is on screen; automatic reading skips its
// ticks then, so a lasting fault shows one box instead of a stack of them.
bool generalErrorBoxOpen();

// The system's own error dialog: caption "Erreur", error icon, one "OK" button.
void showErrorDialog(QWidget *parent, const QString &text);

// Runs a handler's body; any exception ends it and reaches the general error box.
template <typename Body>
void run(Body &&body) noexcept
{
    try {
        try {
            body();
        } catch (const EAppError &e) {
            showGeneralError(e.message());
        } catch (const std::exception &e) {
            showGeneralError(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            logUnknownException();
        }
    } catch (...) {
        // The box itself failed (out of memory): nothing sensible is left to show.
    }
}

} // namespace guard
