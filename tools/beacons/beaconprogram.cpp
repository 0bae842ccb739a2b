// SPDX-License-Identifier: MIT
#include "beaconprogram.h"
#include "base/guard.h"
#include "base/protocol.h"
#include "faultschedule.h"
#include "targetcommand.h"
#include "targetpath.h"
#include "truthfile.h"
#include "virtualbeacon.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <unistd.h>
#include <utility>

namespace beacons {
namespace {

// These numbers go both into the names ports/COM7 and ports/COM8 and into the values that pick a
// line, so writeConfig cannot point the tool at a line it has not set.
constexpr int LineNumberA = 7;
constexpr int LineNumberB = 8;

// Carries a stop signal into the event loop: onSignal writes to [1] and a notifier in
// runBeaconProgram watches [0]. It is global because a signal handler is handed no context.
int signalPipe[2] = {-1, -1};

// May interrupt the program at any point, so it does nothing but a write, which is allowed in a
// signal handler. Quitting is left to the event loop.
void onSignal(int)
{
    const char byte = 1;
    // Nothing to do if the pipe is full: a wake-up is already pending.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Has to succeed before the event loop is relied on to stop the program. On false the caller gives
// up, so a pipe or a handler already set up is not undone here.
bool watchStopSignals()
{
    // The pipe comes before the handlers, which write to it. O_NONBLOCK keeps the handler from
    // hanging on a full pipe, and O_CLOEXEC keeps the pipe out of programs started from this one.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that can be restarted carry on after the handler, instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// Points lines 7 and 8 of the tool at the two beacons, and picks them.
bool writeConfig(const QString &configDir, VirtualBeaconPair &pair)
{
    // The same place under DIR that the help of --config promises.
    const QString file = QDir(configDir).filePath(QStringLiteral("QV/Orvela.conf"));
    QSettings settings(file, QSettings::IniFormat);
    // Sets these four values and leaves other settings in the file as they are. It is called again
    // after a beacon's line comes back, as the device path is then a new one.
    settings.setValue(QStringLiteral("ports/COM%1").arg(LineNumberA), pair.a().devicePath());
    settings.setValue(QStringLiteral("ports/COM%1").arg(LineNumberB), pair.b().devicePath());
    settings.setValue(QStringLiteral("parms/BeaconAComPort"), LineNumberA);
    settings.setValue(QStringLiteral("parms/BeaconBComPort"), LineNumberB);
    // Writes the file now: without this the status below could not tell of a failed write, and a
    // script could start the tool before the settings are there.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// The letter that starts a device line and marks a fault line on standard output.
char letterOf(Side side)
{
    return side == Side::A ? 'A' : 'B';
}

// Open and not a terminal: a program started in a shell's background never
// reads the terminal, which would stop it (SIGTTIN). Asked before anything
// else opens a file, which could take descriptor 0 were it closed.
bool commandsOnStandardInput()
{
    // F_GETFD fails when the descriptor is closed. Input from /dev/null passes both tests, and
    // readCommands then meets its end at the first read.
    return ::fcntl(STDIN_FILENO, F_GETFD) != -1 && ::isatty(STDIN_FILENO) == 0;
}

// Moves the target as a line of standard input says, and says so on standard
// output for the script waiting on it; a line that is no command changes
// nothing.
void applyCommandLine(VirtualBeaconPair &pair, const CommandLines::Line &line)
{
    // Tested first, so the text of an overlong line is not parsed and cannot move the target.
    if (line.tooLong) {
        std::fprintf(stderr, "orvela-beacons: ignored a line of more than %lld bytes\n",
                     static_cast<long long>(CommandLines::MaxLineBytes));
        return;
    }
    // Trimming also drops the carriage return of a line ending in CR LF. A blank line is then
    // skipped without a message.
    const QString text = QString::fromLocal8Bit(line.text).trimmed();
    if (text.isEmpty())
        return;
    const ParsedTargetCommand parsed = parseTargetCommand(text);
    if (!parsed.command) {
        std::fprintf(stderr, "orvela-beacons: ignored \"%s\": %s\n", qPrintable(text),
                     qPrintable(parsed.error));
        return;
    }
    // The two numbers are the same whichever command was given. Its unit decides whether they are
    // a point on the table or one in field units.
    const QPointF point = parsed.command->point;
    if (parsed.command->millimetres)
        pair.setTargetMm(point);
    else
        pair.setTarget({point.x(), point.y()});
    // Printed after the move, so a script that has read this line knows that the target is in its
    // new place.
    std::printf("%s\n", qPrintable(commandText(*parsed.command)));
    // Standard output is fully buffered when it is a pipe, and without the flush a waiting script
    // would see nothing.
    std::fflush(stdout);
}

// Takes what standard input holds for now. Its end ends nothing: the beacons
// go on answering until signalled, the target where it was last put.
void readCommands(VirtualBeaconPair &pair, CommandLines &lines, QSocketNotifier &notifier)
{
    // One read per activation: the notifier fires again while input is left, whereas a second read
    // here could block and hold up the beacons' replies.
    char chunk[4096];
    const ssize_t size = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // Neither is a failure of the input: the notifier calls again once there is something to read.
    if (size < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (size > 0) {
        // A read can end in the middle of a line, which is why `lines` belongs to the caller and
        // lives from one call to the next.
        for (const CommandLines::Line &line : lines.feed(QByteArray(chunk, qsizetype(size))))
            applyCommandLine(pair, line);
        return;
    }
    // A real read error is reported and then treated like the end of the input.
    if (size < 0)
        std::fprintf(stderr, "orvela-beacons: standard input: %s\n", std::strerror(errno));
    // Input may end without a newline after its last command, which still has to be carried out.
    if (const std::optional<CommandLines::Line> last = lines.finish())
        applyCommandLine(pair, *last);
    // At its end a descriptor counts as readable for good, so a notifier left on would fire
    // without pause and keep the processor busy.
    notifier.setEnabled(false);
}

// Returns the program's exit code for a failure, so that callers can write `return fail(...)`. The
// message goes to standard error, which leaves standard output to the lines that scripts read.
int fail(const QString &message)
{
    std::fprintf(stderr, "orvela-beacons: %s\n", qPrintable(message));
    return 2;
}

// A number of `option`'s from `least` to `most`; unset when it is none.
std::optional<double> numberIn(const QCommandLineParser &parser, const QCommandLineOption &option,
                               double least, double most)
{
    // Text that is no number and a number out of range give the same result, so the caller's
    // message has to state the range.
    const std::optional<double> number = parseNumber(parser.value(option));
    // Both bounds are allowed values. --speed, which must be above 0, tests for that itself.
    if (!number || *number < least || *number > most)
        return std::nullopt;
    return number;
}

// Shared by the three places where the file can fail: opening it, the first position and the later
// ones on the timer.
QString truthFailure(const QString &path, const QString &reason)
{
    return QStringLiteral("cannot write the truth file %1: %2").arg(path, reason);
}

} // namespace

// Settles and checks the options first, then takes hold of the signals and the truth file, and
// makes the beacons last, so a wrong command line ends before a device exists. Gives 2 for the
// failures found here and otherwise the event loop's result, which is 0 after a stop signal.
int runBeaconProgram(int argc, char **argv)
{
    // A moving path's time 0.
    const MonotonicTime started = std::chrono::steady_clock::now();
    const bool commandsOnStdin = commandsOnStandardInput();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvela-beacons"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Virtual laser beacons A and B on pseudo-terminals.\n\n"
                       "When standard input is not a terminal, each line of it may move the\n"
                       "target: \"target X,Y\" in field units (as --target) or\n"
                       "\"target-mm X,Y\" in millimetres (as --target-mm). Once applied,\n"
                       "the command is printed back on a line of its own: \"target-mm 500,500\"."));
    parser.addHelpOption();
    const QCommandLineOption configOption(
        QStringLiteral("config"),
        QStringLiteral("Write lines 7 and 8 of the tool's settings in DIR/QV/Orvela.conf."),
        QStringLiteral("DIR"));
    // Because "loop" is a default, the value alone does not tell whether the user asked for it.
    // The conflict tests below use isSet for that.
    const QCommandLineOption pathOption(
        QStringLiteral("path"),
        QStringLiteral("Target path: fixed, loop (default), or one on the table in millimetres, "
                       "its time counted from the program's start: circle:CX,CY,R "
                       "(counter-clockwise, from +x towards +y, starting at CX+R,CY), "
                       "line:X1,Y1,X2,Y2 (there and back again), or jump:X1,Y1,X2,Y2,N (N "
                       "seconds at the first point, N at the second, and so on)."),
        QStringLiteral("PATH"), QStringLiteral("loop"));
    const QCommandLineOption speedOption(
        QStringLiteral("speed"),
        QStringLiteral("Speed along a circle or line path in metres a second, with a decimal "
                       "point (default 1.0)."),
        QStringLiteral("M/S"));
    const QCommandLineOption targetOption(
        QStringLiteral("target"),
        QStringLiteral("Fixed target in field units, A at 0,0 and B at 1,0 (default 0.5,0.5); "
                       "on the table, see --beacon-a."),
        QStringLiteral("X,Y"), QStringLiteral("0.5,0.5"));
    const QCommandLineOption targetMmOption(
        QStringLiteral("target-mm"),
        QStringLiteral("Fixed target on the table in millimetres: origin at the table's corner "
                       "beside beacon A, x along the edge towards B, y into the field. Fixes "
                       "the target: not with --target, and with --path fixed alone."),
        QStringLiteral("X,Y"));
    const QCommandLineOption beaconAOption(
        QStringLiteral("beacon-a"),
        QStringLiteral("Beacon A's rotation centre on the table in millimetres (default 0,0). "
                       "With any of --beacon-a, --beacon-b, --offset-a, --offset-b and "
                       "--target-mm the beacons stand on the table, and --target and the loop "
                       "are laid on it with a field unit of Bx - Ax millimetres: X,Y in field "
                       "units is the point X*(Bx - Ax), Y*(Bx - Ax) from the corner."),
        QStringLiteral("X,Y"));
    // The default in the help is taken from nominalTable, so it stays in step with the table used
    // when the option is absent.
    const QCommandLineOption beaconBOption(
        QStringLiteral("beacon-b"),
        QStringLiteral("Beacon B's rotation centre on the table in millimetres (default %1,0), "
                       "further along x than beacon A's.")
            .arg(nominalTable().b.x),
        QStringLiteral("X,Y"));
    const QCommandLineOption offsetAOption(
        QStringLiteral("offset-a"),
        QStringLiteral("Steps beacon A reads more than the true bearing, fractions allowed, "
                       "added before the rounding to a byte (default 0)."),
        QStringLiteral("STEPS"), QStringLiteral("0"));
    const QCommandLineOption offsetBOption(QStringLiteral("offset-b"),
                                           QStringLiteral("The same for beacon B (default 0)."),
                                           QStringLiteral("STEPS"), QStringLiteral("0"));
    const QCommandLineOption delayOption(
        QStringLiteral("delay"), QStringLiteral("Reply delay in milliseconds."),
        QStringLiteral("MS"), QString::number(DefaultReplyDelayMs));
    // Has no default value here: when it is absent B takes the delay of --delay, which is known
    // after parsing.
    const QCommandLineOption delayBOption(
        QStringLiteral("delay-b"),
        QStringLiteral("Beacon B's reply delay in milliseconds (default: that of --delay)."),
        QStringLiteral("MS"));
    const QCommandLineOption lagAOption(
        QStringLiteral("lag-a"),
        QStringLiteral("Beacon A's reply gives the bearing of where the target was this many "
                       "milliseconds before the reply is sent, when the sweep met it; "
                       "fractions allowed (default 0)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption lagBOption(QStringLiteral("lag-b"),
                                        QStringLiteral("The same for beacon B (default 0)."),
                                        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("none, no-answer, no-end, extra-angles, after-end, burst, late, close "
                       "or random. With random, every few requests one of the others, drawn at "
                       "random so that every one of them turns up within %1 requests; a line "
                       "closed by "
                       "the fault comes back on a new device %2 ms later (its line printed "
                       "again, the settings of --config rewritten). Each fault is printed as "
                       "it happens: \"fault A 12 no-end\".")
            .arg(FaultSchedule::RoundReadings)
            .arg(DefaultReplugDelayMs),
        QStringLiteral("NAME"), QStringLiteral("none"));
    const QCommandLineOption noiseOption(
        QStringLiteral("noise"),
        QStringLiteral("Move each reply's angle by a whole number of steps drawn uniformly from "
                       "-STEPS to STEPS, held to the angle bytes 0 to %1 (default 0: exact "
                       "angles).")
            .arg(beacons::LargestAngle),
        QStringLiteral("STEPS"), QStringLiteral("0"));
    const QCommandLineOption angleNoiseOption(
        QStringLiteral("angle-noise-deg"),
        QStringLiteral("Add to each reply's bearing a normal draw with this standard deviation "
                       "in degrees, before the rounding to a step (default 0)."),
        QStringLiteral("SD"), QStringLiteral("0"));
    const QCommandLineOption outliersOption(
        QStringLiteral("outliers"),
        QStringLiteral("Fraction of the replies, 0 to 1, whose angle byte is replaced by a "
                       "random angle byte, 0 to %1 (default 0).")
            .arg(beacons::LargestAngle),
        QStringLiteral("P"), QStringLiteral("0"));
    // No default here either, because the clock supplies the seed when none is given.
    const QCommandLineOption seedOption(
        QStringLiteral("seed"),
        QStringLiteral("Seed of --fault random, --noise, --angle-noise-deg and --outliers: the "
                       "same seed replays the same faults and the same noise (default: from the "
                       "clock). Printed at start: \"seed N\"."),
        QStringLiteral("N"));
    const QCommandLineOption truthOption(
        QStringLiteral("truth"),
        QStringLiteral("Write the target's true position every %1 ms to FILE, replacing it: "
                       "lines \"time_ms,x_mm,y_mm\" after that header, the time in wall-clock "
                       "milliseconds since the Unix epoch, the position on the table in "
                       "millimetres.")
            .arg(TruthIntervalMs),
        QStringLiteral("FILE"));
    const QCommandLineOption faultOnOption(QStringLiteral("fault-on"),
                                           QStringLiteral("Beacon showing the fault: A, B or AB."),
                                           QStringLiteral("A|B|AB"), QStringLiteral("AB"));
    const QCommandLineOption burstOption(QStringLiteral("burst"),
                                         QStringLiteral("Bytes in a burst."), QStringLiteral("N"),
                                         QString::number(DefaultBurstCount));
    parser.addOptions({configOption,   pathOption,    speedOption,   targetOption,
                       targetMmOption, beaconAOption, beaconBOption, offsetAOption,
                       offsetBOption,  delayOption,   delayBOption,  lagAOption,
                       lagBOption,     faultOption,   noiseOption,   angleNoiseOption,
                       outliersOption, seedOption,    faultOnOption, burstOption,
                       truthOption});
    // On --help or an unknown option this prints its text and ends the process itself, so code
    // that must run on the way out may not rely on getting past this line.
    parser.process(app);

    const QString path = parser.value(pathOption);
    std::optional<MovingPath> moving;
    // Whatever is not one of these two names has to parse as a moving path, so a misspelt name is
    // reported as a --path error.
    if (path != QLatin1String("fixed") && path != QLatin1String("loop")) {
        const ParsedPath parsed = parseMovingPath(path);
        if (!parsed.path)
            return fail(QStringLiteral("--path: %1").arg(parsed.error));
        moving = parsed.path;
        // Asks whether the option was given, since its default gives --target a value in either
        // case.
        if (parser.isSet(targetOption))
            return fail(QStringLiteral("--target fixes the target: not with --path %1").arg(path));
    }
    if (parser.isSet(speedOption)) {
        // The limit is kept in millimetres a second and the option is in metres, hence the
        // division here and the multiplication below.
        const std::optional<double> speed =
            numberIn(parser, speedOption, 0.0, MaxPathSpeedMmS / 1000.0);
        // numberIn lets 0 through, so it is turned away here: a target at speed 0 would not move
        // along its path.
        if (!speed || *speed <= 0.0)
            return fail(QStringLiteral("--speed takes a number of metres a second above 0 and up "
                                       "to %1, with a decimal point")
                            .arg(MaxPathSpeedMmS / 1000.0));
        // Fixed and loop leave `moving` empty, and a jump is timed by its seconds at each point,
        // so a speed would have no effect on these.
        if (!moving || moving->shape == MovingPath::Shape::Jump)
            return fail(QStringLiteral("--speed goes with --path circle or line"));
        // In millimetres a second: --speed 1.5 gives 1500. Without the option the path keeps the
        // speed it was parsed with.
        moving->speedMmS = *speed * 1000.0;
    }
    const std::optional<QPointF> target = parsePoint(parser.value(targetOption));
    if (!target)
        return fail(QStringLiteral("--target takes X,Y, two numbers"));

    // Tells whether the beacons are placed on a table by the user. A default value does not count,
    // so plain runs skip setTable.
    const bool onTable = parser.isSet(targetMmOption) || parser.isSet(beaconAOption) ||
                         parser.isSet(beaconBOption) || parser.isSet(offsetAOption) ||
                         parser.isSet(offsetBOption);
    // Starts from the nominal table, so that giving one beacon's position leaves the other where
    // it stands by default.
    TableLayout table = nominalTable();
    // Both beacons take the same steps. The pairs hold pointers, so what is parsed lands directly
    // in `table`.
    for (const auto &[option, pose] :
         {std::pair{&beaconAOption, &table.a}, std::pair{&beaconBOption, &table.b}}) {
        if (!parser.isSet(*option))
            continue;
        const std::optional<QPointF> centre = parsePoint(parser.value(*option));
        if (!centre)
            return fail(QStringLiteral("--%1 takes X,Y, two numbers of millimetres")
                            .arg(option->names().constFirst()));
        pose->x = centre->x();
        pose->y = centre->y();
    }
    // Tested once both positions are in, as --beacon-a alone can pass the default B. The distance
    // is the field unit, which inField divides by, so it must be above 0. With A at x = 200 and B
    // at x = 1200 the unit is 1000 mm, and --target 0.5,0.5 lies at 500,500 from the corner, not
    // from A.
    if (table.b.x <= table.a.x)
        return fail(QStringLiteral("beacon B must stand further along x than beacon A"));
    // Needs no isSet test, because the default "0" parses like a given value.
    for (const auto &[option, pose] :
         {std::pair{&offsetAOption, &table.a}, std::pair{&offsetBOption, &table.b}}) {
        const std::optional<double> offset = parseNumber(parser.value(*option));
        if (!offset)
            return fail(
                QStringLiteral("--%1 takes a number of steps").arg(option->names().constFirst()));
        pose->offsetSteps = *offset;
    }
    // Stays empty unless --target-mm is given. When it is set it comes before the other ways of
    // placing the target below.
    std::optional<QPointF> targetMm;
    if (parser.isSet(targetMmOption)) {
        targetMm = parsePoint(parser.value(targetMmOption));
        if (!targetMm)
            return fail(QStringLiteral("--target-mm takes X,Y, two numbers of millimetres"));
        if (parser.isSet(targetOption))
            return fail(QStringLiteral("--target and --target-mm: one or the other"));
        // An explicit path other than fixed is a contradiction. The default loop is not:
        // --target-mm by itself simply replaces it.
        if (parser.isSet(pathOption) && path != QLatin1String("fixed"))
            return fail(
                QStringLiteral("--target-mm fixes the target: not with --path %1").arg(path));
    }
    // toInt gives 0 for text that is no number, which is also a valid delay, so the flag has to
    // tell the two apart.
    bool delayOk = false;
    const int delay = parser.value(delayOption).toInt(&delayOk);
    if (!delayOk || delay < 0)
        return fail(QStringLiteral("--delay takes a number of milliseconds"));
    // B follows --delay until --delay-b says otherwise, so --delay 20 alone gives 20 ms on both
    // lines.
    int delayB = delay;
    if (parser.isSet(delayBOption)) {
        bool delayBOk = false;
        delayB = parser.value(delayBOption).toInt(&delayBOk);
        if (!delayBOk || delayB < 0)
            return fail(QStringLiteral("--delay-b takes a number of milliseconds"));
    }
    // Index 0 is A's and index 1 is B's, in step with the setLag calls below. They are doubles
    // because fractions of a millisecond are allowed.
    std::array<double, 2> lags = {0.0, 0.0};
    for (const auto &[option, lag] :
         {std::pair{&lagAOption, &lags[0]}, std::pair{&lagBOption, &lags[1]}}) {
        const std::optional<double> ms = numberIn(parser, *option, 0.0, MaxLagMs);
        if (!ms)
            return fail(QStringLiteral("--%1 takes a number of milliseconds from 0 to %2")
                            .arg(option->names().constFirst())
                            .arg(MaxLagMs, 0, 'f', 0));
        *lag = *ms;
    }
    // "random" is not itself a Fault. None takes its place so that the test for unknown names
    // passes, and randomFaults later selects setRandomFaults over setFault.
    const bool randomFaults = parser.value(faultOption) == QLatin1String("random");
    const std::optional<Fault> fault =
        randomFaults ? std::optional<Fault>(Fault::None) : faultFromName(parser.value(faultOption));
    if (!fault)
        return fail(QStringLiteral("unknown fault: %1").arg(parser.value(faultOption)));
    bool noiseOk = false;
    // The largest angle byte, 254, is the limit because a shift of that many steps already leads
    // from one end of the range to the other.
    const int noise = parser.value(noiseOption).toInt(&noiseOk);
    if (!noiseOk || noise < 0 || noise > beacons::LargestAngle)
        return fail(QStringLiteral("--noise takes a number of steps from 0 to %1")
                        .arg(beacons::LargestAngle));
    // The upper bound turns away infinity, since no finite number is above it. One degree is 800 /
    // 360, or about 2.22, steps.
    const std::optional<double> angleNoise =
        numberIn(parser, angleNoiseOption, 0.0, std::numeric_limits<double>::max());
    if (!angleNoise)
        return fail(QStringLiteral("--angle-noise-deg takes a number of degrees, 0 or more"));
    const std::optional<double> outliers = numberIn(parser, outliersOption, 0.0, 1.0);
    if (!outliers)
        return fail(QStringLiteral("--outliers takes a fraction of the replies from 0 to 1"));
    // Whether chance has a part in this run, and so whether the seed is worth printing. A level of
    // 0 draws nothing that shows.
    const bool seeded = randomFaults || noise > 0 || *angleNoise > 0 || *outliers > 0;
    // Goes by the options given and not by their values: --seed with --noise 0 is accepted, so a
    // script can lower the level to 0 and keep the rest of its command line. The seed is then not
    // printed.
    if (parser.isSet(seedOption) && !randomFaults && !parser.isSet(noiseOption) &&
        !parser.isSet(angleNoiseOption) && !parser.isSet(outliersOption))
        return fail(QStringLiteral(
            "--seed goes with --fault random, --noise, --angle-noise-deg or --outliers"));
    // Starts as true because the clock branch below does not set it.
    bool seedOk = true;
    // A seed taken from the clock differs from run to run. It is printed later, so that such a run
    // can be replayed with --seed.
    const quint64 seed = parser.isSet(seedOption)
                             ? parser.value(seedOption).toULongLong(&seedOk)
                             : quint64(std::chrono::system_clock::now().time_since_epoch().count());
    if (!seedOk)
        return fail(QStringLiteral("--seed takes a whole number"));
    // Lower case is accepted, but "BA" is not. The contains() tests below rely on one of these
    // three texts.
    const QString faultOn = parser.value(faultOnOption).toUpper();
    if (faultOn != QLatin1String("A") && faultOn != QLatin1String("B") &&
        faultOn != QLatin1String("AB"))
        return fail(QStringLiteral("--fault-on takes A, B or AB"));
    bool burstOk = false;
    // A burst of 0 bytes is allowed, a negative count is not.
    const int burst = parser.value(burstOption).toInt(&burstOk);
    if (!burstOk || burst < 0)
        return fail(QStringLiteral("--burst takes a number of bytes"));

    // Before the beacons are made: from here on SIGINT and SIGTERM no longer kill the process at
    // once. One that arrives before the event loop runs waits in the pipe and ends the loop as
    // soon as it starts.
    if (!watchStopSignals())
        return fail(QStringLiteral("cannot watch SIGINT and SIGTERM"));

    // Refused before any device is printed, so a script sees the failure alone.
    const QString truthPath = parser.value(truthOption);
    // Declared outside the try block, so it outlives the timer and the lambda that write to it.
    TruthFile truth;
    if (parser.isSet(truthOption) && !truth.open(truthPath))
        return fail(truthFailure(truthPath, truth.error()));

    // Setting up the beacons can fail with an exception, which becomes a message and exit code 2
    // like the failures above.
    try {
        // Declared ahead of the notifiers and the timer, whose handlers hold references to it.
        // Locals go in reverse order, so those are gone before the pair is.
        VirtualBeaconPair pair;
        if (onTable)
            pair.setTable(table);
        // The order matters: with --target-mm alone `path` still says loop, so the point in
        // millimetres has to be asked about first. The last branch is left with --path fixed.
        if (targetMm)
            pair.setTargetMm(*targetMm);
        else if (moving)
            pair.setPath(*moving, started);
        else if (path == QLatin1String("loop"))
            pair.setLoopPath();
        else
            pair.setTarget({target->x(), target->y()});
        // B's own delay is set after the pair's. In the other order the pair's call would undo
        // --delay-b.
        pair.setReplyDelay(delay);
        pair.b().setReplyDelay(delayB);
        pair.a().setLag(lags[0]);
        pair.b().setLag(lags[1]);
        // The three kinds of scatter share the one printed seed, so a single number replays the
        // whole run.
        pair.setNoise(noise, seed);
        pair.setAngleNoise(*angleNoise, seed);
        pair.setOutliers(*outliers, seed);
        // A beacon not named in --fault-on keeps its sound behaviour and its default burst size.
        // Noise and outliers, set above, apply to the pair whatever --fault-on says.
        for (const Side side : {Side::A, Side::B}) {
            if (faultOn.contains(side == Side::A ? QLatin1Char('A') : QLatin1Char('B'))) {
                VirtualBeacon &beacon = pair.beacon(side);
                // Both beacons get the same seed, with 0 or 1 beside it to tell A from B.
                if (randomFaults)
                    beacon.setRandomFaults(seed, side == Side::A ? 0 : 1);
                else
                    beacon.setFault(*fault);
                beacon.setBurstCount(burst);
            }
        }
        // After the beacons are made, whose device paths it needs, and before those paths are
        // printed, so a script that has seen the lines finds the settings in place.
        if (parser.isSet(configOption) && !writeConfig(parser.value(configOption), pair))
            return fail(QStringLiteral("cannot write the settings under %1")
                            .arg(parser.value(configOption)));

        // The first lines on standard output: from them a script learns where the beacons are.
        std::printf("A %s\nB %s\n", qPrintable(pair.a().devicePath()),
                    qPrintable(pair.b().devicePath()));
        if (seeded)
            std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
        std::fflush(stdout);

        for (const Side side : {Side::A, Side::B}) {
            VirtualBeacon &beacon = pair.beacon(side);
            // Reports a fault as it happens and flushes, so a script can match it with what the
            // tool does at that moment. `side` is captured by value because the loop variable ends
            // before the event loop starts.
            QObject::connect(&beacon, &VirtualBeacon::faultApplied, &app,
                             [side](int request, Fault applied) {
                                 std::printf("fault %c %d %s\n", letterOf(side), request,
                                             qPrintable(faultName(applied)));
                                 std::fflush(stdout);
                             });
            // A line that comes back has a new device path. The settings are rewritten before the
            // path is printed, so whoever waits for the line can restart the tool straight away. A
            // failed rewrite is reported but does not stop the beacons. The references captured
            // here are to locals that last until the event loop has returned.
            QObject::connect(&beacon, &VirtualBeacon::lineReopened, &app,
                             [side, &pair, &parser, &configOption](const QString &device) {
                                 if (parser.isSet(configOption) &&
                                     !writeConfig(parser.value(configOption), pair))
                                     std::fprintf(stderr,
                                                  "orvela-beacons: cannot rewrite the settings\n");
                                 std::printf("%c %s\n", letterOf(side), qPrintable(device));
                                 std::fflush(stdout);
                             });
        }

        // Keeps unfinished input between activations, and is declared before the notifier whose
        // handler refers to it.
        CommandLines commandLines;
        // Stays empty when standard input is a terminal or closed, and no commands are read then.
        std::unique_ptr<QSocketNotifier> commandNotifier;
        if (commandsOnStdin) {
            commandNotifier =
                std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
            // The handler also gets the notifier itself, so that readCommands can switch it off at
            // the end of the input.
            QObject::connect(commandNotifier.get(), &QSocketNotifier::activated, &app,
                             [&pair, &commandLines, notifier = commandNotifier.get()] {
                                 readCommands(pair, commandLines, *notifier);
                             });
        }

        // Where the target is, and when by the wall clock: both read together.
        const auto writeTruth = [&truth, &pair] {
            // The row is stamped with wall-clock time, but the target is asked for by the steady
            // clock, which `started` also uses. Setting the system's clock therefore does not make
            // the target jump.
            return truth.write(QDateTime::currentMSecsSinceEpoch(),
                               pair.a().targetOnTable(std::chrono::steady_clock::now()));
        };
        QTimer truthTimer;
        // Qt's default coarse timer may be off by up to 5 percent, which would make the rows
        // uneven.
        truthTimer.setTimerType(Qt::PreciseTimer);
        truthTimer.setInterval(TruthIntervalMs);
        QObject::connect(&truthTimer, &QTimer::timeout, &app,
                         [&writeTruth, &truth, &truthTimer, &truthPath] {
                             // Qt does not support exceptions thrown out of a handler into its
                             // event loop, so the work is done inside the guard.
                             guard::run([&] {
                                 if (writeTruth())
                                     return;
                                 // A truth file with a hole would mislead whoever reads it.
                                 truthTimer.stop();
                                 std::fprintf(stderr, "orvela-beacons: %s\n",
                                              qPrintable(truthFailure(truthPath, truth.error())));
                                 // Makes app.exec() return 2, the same code as fail(), and lets
                                 // the beacons be closed in the normal way.
                                 QCoreApplication::exit(2);
                             });
                         });
        // The first row is written at once: the file then covers the start, which the timer would
        // leave out for one interval, and a failure can still end the program by a plain return.
        if (parser.isSet(truthOption)) {
            if (!writeTruth())
                return fail(truthFailure(truthPath, truth.error()));
            truthTimer.start();
        }

        // Turns the byte from onSignal into a normal end of the event loop. The byte is left in
        // the pipe, as one is enough to stop.
        QSocketNotifier stopNotifier(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app,
                         [] { QCoreApplication::quit(); });
        // Returns 0 after a stop signal and 2 after a failed truth file. The beacons and the
        // notifiers are destroyed on the way out, after the loop has ended.
        return app.exec();
    } catch (const std::exception &e) {
        // The text of an exception is in the local 8-bit encoding, so it is converted before
        // fail() prints it.
        return fail(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace beacons
