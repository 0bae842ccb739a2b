// SPDX-License-Identifier: MIT
#pragma once

#include "base/errors.h"
#include "session/sessionplayer.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// A command line the program cannot take; the message says why, in French.
class ECliUsage : public EAppError
{
public:
    using EAppError::EAppError;
};

enum class TCliCommand {
    Help,    // --help: the help, and nothing else
    Version, // --version
    Read,    // the beacons, over their two lines
    Replay,  // a recorded session
    Survey,  // the survey a recorded session holds
};

enum class TLineFormat {
    Csv,    // the position log's header and lines
    Ndjson, // the stream's objects, one a line
};

// Where the stream goes: a host (a name, or a numeric address without the
// brackets of an IPv6 one) and a port.
struct TUdpDestination
{
    QString host;
    quint16 port = 0;
};

// What the command line asks for; nothing set is what the settings say.
struct TCliArguments
{
    TCliCommand command = TCliCommand::Help;
    // replay, survey: the session file.
    QString session;
    // survey: the test points' file; empty for the points the marks name.
    QString points;

    // read: each beacon's device, instead of the line the settings choose.
    QString deviceA;
    QString deviceB;
    // read: initialise the beacons and start their sweeping first, and
    // stop it at the end.
    bool init = true;
    std::optional<int> periodMs;

    // replay.
    TSessionPlayer::Speed speed = TSessionPlayer::Speed::Fastest;

    // Both: when to stop; without either, at SIGINT or SIGTERM (or at the
    // session's end).
    std::optional<int> count;
    std::optional<qint64> durationMs;

    TLineFormat format = TLineFormat::Csv;
    // Empty: standard output.
    QString output;
    std::optional<TUdpDestination> udp;

    std::optional<bool> track;
    std::optional<double> agility;
    std::optional<int> baselineMm;
    bool noCalibration = false;
};

// Reads the arguments after the program's name. Raises ECliUsage.
TCliArguments parseCliArguments(const QStringList &arguments);

// "HOST:PORT", "[IPV6]:PORT"; raises ECliUsage.
TUdpDestination parseUdpDestination(const QString &text);

// The help of --help, in French, ending in a newline.
QString cliHelpText();
