// SPDX-License-Identifier: MIT
#include "cli/clireport.h"

#include "base/guard.h"

#include <cstdio>

// Puts operator messages on standard error as UTF-8 lines, flushed at once.
void writeToStandardError(const QString &text)
{
    QString lines = text;
    // The pairs go first: replacing lone returns before them would turn one "\r\n" into two line
    // ends.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray bytes = lines.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void reportError(const QString &message)
{
    writeToStandardError(guard::generalErrorText(message));
}
