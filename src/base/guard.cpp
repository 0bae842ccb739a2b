// SPDX-License-Identifier: MIT
#include "base/guard.h"

namespace guard {

namespace {
int openGeneralBoxes = 0;
ErrorReporter errorReporter = nullptr;
} // namespace

QString generalErrorText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void setErrorReporter(ErrorReporter reporter)
{
    errorReporter = reporter;
}

void showGeneralError(const QString &message)
{
    ++openGeneralBoxes;
    struct Closing
    {
        ~Closing() { --openGeneralBoxes; }
    } closing;
    if (errorReporter)
        errorReporter(generalErrorText(message));
    else
        qCritical("%s", qUtf8Printable(generalErrorText(message)));
}

void logUnknownException() noexcept
{
    qCritical("A handler ended on an exception of unknown type; it was ignored.");
}

bool generalErrorBoxOpen()
{
    return openGeneralBoxes > 0;
}

} // namespace guard
