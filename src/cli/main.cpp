// SPDX-License-Identifier: MIT
#include "base/guard.h"
#include "cli/cliarguments.h"
#include "cli/clireport.h"
#include "cli/clirun.h"
#include "cli/clisurvey.h"
#include "cli/exitcodes.h"
#include "version.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {
// Turns the command line into one action and its exit code. Help and version print their text and
// return at once, while the other commands build a task on the stack and hand it to runCliTask(),
// whose answer becomes the process's code. A command line that cannot be parsed ends before any
// task exists.
const QString SeeHelp = QStringLiteral("Voir orvela-cli --help.");

void writeToStandardOutput(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGPIPE
    // A reader of standard output that goes away is an ordinary end, told
    // by the failed write, not a signal that kills the run mid-sentence.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Must exist before arguments() is read and before a task runs, since runCliTask() connects to
    // qApp and enters its loop.
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Orvela"));
    app.setOrganizationName(QStringLiteral("QV"));
    guard::setErrorReporter(&writeToStandardError);

    TCliArguments arguments;
    try {
        // mid(1) drops the program's own name, so the parser sees only what follows it.
        arguments = parseCliArguments(QCoreApplication::arguments().mid(1));
    } catch (const ECliUsage &e) {
        reportError(e.message());
        writeToStandardError(SeeHelp);
        return cliexit::BadArguments;
    }
    switch (arguments.command) {
    case TCliCommand::Help:
        writeToStandardOutput(cliHelpText());
        return cliexit::Done;
    case TCliCommand::Version:
        writeToStandardOutput(QStringLiteral("orvela-cli " ORVELA_VERSION_TEXT "\n"));
        return cliexit::Done;
    case TCliCommand::Survey: {
        TCliSurvey survey(arguments);
        return runCliTask(survey);
    }
    // Both leave the switch for the TCliRun below, which receives the whole set of arguments.
    case TCliCommand::Read:
    case TCliCommand::Replay:
        break;
    }
    TCliRun run(arguments);
    return runCliTask(run);
}
