// SPDX-License-Identifier: MIT
#include "cli/clitask.h"

#include "base/errors.h"
#include "cli/clireport.h"

#include <QCoreApplication>

// Carries a command from its start to its exit code. runCliTask() connects the end signal, calls
// start(), and enters the event loop only if nothing failed. Subclasses report through fail(),
// failed() and finish(), which share one failure flag and one code.
bool TCliTask::start()
{
    try {
        prepare();
    } catch (const EAppError &e) {
        fail(m_startFailure, e.message());
    }
    return !m_failed;
}

void TCliTask::fail(int exitCode, const QString &message)
{
    if (!message.isEmpty())
        reportError(message);
    failed(exitCode);
    stop();
}

void TCliTask::failed(int exitCode)
{
    // Only the first failure sets the code: failed(3) followed by failed(4) still ends with 3.
    if (!m_failed) {
        m_failed = true;
        m_exitCode = exitCode;
    }
}

void TCliTask::finish(int successCode)
{
    if (!m_failed)
        m_exitCode = successCode;
    Q_EMIT finished(m_exitCode);
}

int runCliTask(TCliTask &task)
{
    // Queued: the loop must be running for its exit to count.
    QObject::connect(
        &task, &TCliTask::finished, qApp, [](int code) { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
    if (!task.start())
        return task.exitCode();
    return QCoreApplication::exec();
}
