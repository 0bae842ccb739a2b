// SPDX-License-Identifier: MIT
#include "app/lines/consolefeed.h"

#include "app/errorhold.h"
#include "console/qvConsole.h"

namespace {
const QString RecordingFailure =
    QStringLiteral("Impossible d'écrire le fichier de la console %1 : %2");
} // namespace

TConsoleFeed::TConsoleFeed(TqvConsole &console, TErrorHold &errors)
    : m_console(console), m_errors(errors)
{}

void TConsoleFeed::addLine(const QString &format, const QVariantList &args)
{
    try {
        m_console.AddLineFmt(format, args);
    } catch (const EInOutError &e) {
        // One arg() call fills both places in a single pass; chained calls would also replace the
        // "%2" inside a path such as "50%2.txt".
        const QString message = RecordingFailure.arg(m_console.recordingFilePath(), e.message());
        // Off before the report, so no later line tries the failed file again.
        m_console.setRecording(false);
        m_errors.report(message);
    }
}
