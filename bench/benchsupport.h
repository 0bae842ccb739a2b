// SPDX-License-Identifier: MIT
// What every benchmark needs: its failure, its verdicts, the programs it
// runs, the resident memory it reports, and the machine's CPU pressure.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <optional>
#include <stdexcept>

// Thrown when a benchmark cannot run; a missed target is no failure.
class BenchFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline const char *verdict(bool met)
{
    return met ? "PASS" : "MISS";
}

// A program the benchmark runs: the path in the environment variable, else
// the path relative to the benchmark's own folder in the build tree.
inline QString programPath(const char *variable, const QString &relative)
{
    const QString fromEnv = qEnvironmentVariable(variable);
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).filePath(relative);
}

// --beacons PATH, for the benchmarks that run the orvela-beacons program.
inline QCommandLineOption beaconsProgramOption()
{
    return QCommandLineOption(
        QStringLiteral("beacons"),
        QStringLiteral("The orvela-beacons program (default: $ORVELA_BEACONS, else "
                       "../tools/beacons/orvela-beacons beside this program)."),
        QStringLiteral("PATH"));
}

// The orvela-beacons program the command line or the environment names; a
// benchmark cannot run without it.
inline QString beaconsProgram(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    const QString program =
        parser.isSet(option)
            ? parser.value(option)
            : programPath("ORVELA_BEACONS", QStringLiteral("../tools/beacons/orvela-beacons"));
    if (!QFileInfo(program).isExecutable())
        throw BenchFailure("no beacons program at " + program.toStdString() +
                           " (use --beacons PATH or ORVELA_BEACONS)");
    return program;
}

// The resident memory (VmRSS) of a process in KiB, from /proc: "self" for
// this one; none when the process is gone.
inline std::optional<qint64> residentKb(const QString &pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:")) {
            bool ok = false;
            const qint64 kb = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? std::optional<qint64>(kb) : std::nullopt;
        }
    }
    return std::nullopt;
}

// Microseconds that some task has waited for a CPU since boot, machine-wide,
// from the kernel's pressure counters: a busy machine stretches the times.
inline std::optional<qint64> cpuStallMicros()
{
    QFile file(QStringLiteral("/proc/pressure/cpu"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QByteArray some = file.readLine();
    const qsizetype at = some.indexOf("total=");
    if (!some.startsWith("some") || at < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 total = some.mid(at + 6).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(total) : std::nullopt;
}
