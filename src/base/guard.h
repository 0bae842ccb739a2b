// SPDX-License-Identifier: MIT
#pragma once

#include "base/errors.h"

#include <QString>

namespace guard {

// The application's title: names the program and captions the general error box.
inline constexpr char16_t ApplicationTitle[] = u"Démonstration balises laser";

// The general error box's text: the message with a full stop appended when its
// last character sorts after ".".
QString generalErrorText(const QString &message);

// Shows a handler's failure to the operator. The window installs the general
// error box (caption ApplicationTitle, error icon, OK), which returns once the
// operator has dismissed it; without one, as in a program with no window, the
// message goes to the program's log.
using ErrorReporter = void (*)(const QString &message);
void setErrorReporter(ErrorReporter reporter);
void showGeneralError(const QString &message);

// Notes, in the program's log, an exception that carries no message.
void logUnknownException() noexcept;

// True while a failure is being shown; automatic reading skips its ticks then,
// so a lasting fault shows one box instead of a stack of them.
bool generalErrorBoxOpen();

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
