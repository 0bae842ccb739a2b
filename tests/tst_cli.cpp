// SPDX-License-Identifier: MIT
// The headless program, run as the operator runs it: the real orvela-cli
// against the virtual beacons on real ptys, with the settings in a temporary
// folder, no display and no Qt platform; a session recorded through the real
// window and played back by both.
#include "app/mainform.h"
#include "app/survey/TSurveyPanel.h"
#include "positioning/TPositionLog.h"
#include "session/session.h"
#include "session/sessionrecorder.h"
#include "support/beaconwindow.h"
#include "support/filedialogdriver.h"
#include "support/testenv.h"
#include "virtualbeacon.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSerialPort>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>
#include <memory>

#ifndef ORVELA_CLI_PROGRAM
#error "ORVELA_CLI_PROGRAM comes from tests/CMakeLists.txt"
#endif

namespace {

// What one run of the program left behind. The exit code stays -1 when the program did not start
// or was killed, a value no test expects, so such a run fails at the comparison of the exit code.
struct CliResult
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// A file that cannot be opened gives the same empty array as an empty one. The tests that use it
// therefore also check a line count or a figure they expect to find.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. The file closes on return, so a program started afterwards
// reads all of it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Drops only the empty piece after the last newline: "a\nb\n" gives two lines, and an empty text
// none. An empty line further up is kept and counted, and so is a last line without its newline.
QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The lines of a position log without their first column, the wall clock.
QStringList withoutWallClock(const QByteArray &log)
{
    QStringList lines;
    // Cuts before the first comma and keeps the comma itself. The header goes through the same
    // cut, so it is compared along with the readings.
    for (const QByteArray &line : linesOf(log))
        lines << QString::fromUtf8(line.mid(line.indexOf(',')));
    return lines;
}

// Five lines. replayTellsWhatTheWindowTells counts on that number for the line its message names.
const QByteArray SessionHeader = "orvela-session 1\n"
                                 "start 2026-12-16T18:40:00.123\n"
                                 "distance-mm 3000\n"
                                 "calibration none\n"
                                 "period-ms 2000\n";

// One reading at `ms`: A answers `angleA` after 2 ms, B `angleB` after
// 2.2 ms; a missing angle is a beacon that never answered, and the reading
// then ends at its deadline.
QByteArray sessionReading(qint64 ms, std::optional<quint8> angleA, std::optional<quint8> angleB)
{
    // Session times are in tenths of a millisecond: a reading at 100 ms starts at 1000.
    const qint64 at = ms * 10;
    QList<TSessionEvent> events;
    const auto byte = [](qint64 tenths, char line, bool sent, quint8 value) {
        TSessionEvent event;
        event.tenths = tenths;
        event.line = line;
        event.sent = sent;
        event.byte = value;
        return event;
    };
    // 0x3F is '?', the request. B's leaves a tenth of a millisecond after A's, and
    // surveyFollowsTheMarks looks for that very line, "8100.1 B tx 3F".
    events << byte(at, 'A', true, 0x3F) << byte(at + 1, 'B', true, 0x3F);
    // 20 tenths are the 2 ms of the reply, and 0xFF ends it. With both angles the events stand at
    // +0, +1, +20, +21, +22 and +23, in the order of time and six lines long.
    if (angleA)
        events << byte(at + 20, 'A', false, *angleA) << byte(at + 21, 'A', false, 0xFF);
    if (angleB)
        events << byte(at + 22, 'B', false, *angleB) << byte(at + 23, 'B', false, 0xFF);
    // One silent beacon is enough for a timeout. It comes 3000 tenths, 300 ms, after the request,
    // the deadline the tests also give the window.
    if (!angleA || !angleB) {
        TSessionEvent timeout;
        timeout.kind = TSessionEvent::Kind::Timeout;
        timeout.tenths = at + 3000;
        events << timeout;
    }
    QByteArray text;
    for (const TSessionEvent &event : events)
        text += sessionEventLine(event);
    return text;
}

// Stops a beacon's sweeping as F4 would, from a line of the test's own.
bool stopSweeping(beacons::VirtualBeacon &beacon)
{
    QSerialPort line;
    line.setPortName(beacon.devicePath());
    // waitForBytesWritten pushes the byte out at once, as no event loop turns here to do it later.
    if (!line.open(QIODevice::WriteOnly) || line.write("!") != 1 || !line.waitForBytesWritten())
        return false;
    // Closed before the program is started: QSerialPort opens a device for itself alone, and the
    // program needs this one.
    line.close();
    if (!QTest::qWaitFor(
            [&beacon] { return beacon.received().endsWith('!') && !beacon.sweeping(); }))
        return false;
    // The '!' sent here must not count among the bytes the program sends, which noPosition
    // compares exactly.
    beacon.clearReceived();
    return true;
}

} // namespace

// The test process holds the beacons and, for some tests, the window; the program is a separate
// process that shares only the devices, the settings folder and the files with it. Its exit codes
// as the tests expect them: 0 for a good run, 2 for arguments or input files refused, 3 for a line
// that fails, 4 when there is nothing to place or measure, 5 for an output file that cannot be
// opened.
class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void readWritesOneLineAReading_data();
    void readWritesOneLineAReading();
    void readStreamsWhatItWrites_data();
    void readStreamsWhatItWrites();
    void trackerAsChosen_data();
    void trackerAsChosen();
    void unreadableSettingTold_data();
    void unreadableSettingTold();
    void signalStopsTheSweepingAndCloses_data();
    void signalStopsTheSweepingAndCloses();
    void readerOfTheOutputGone();
    void replayWritesTheWindowsLog();
    void replayUnderTheCommandLinesTable_data();
    void replayUnderTheCommandLinesTable();
    void replayTellsWhatTheWindowTells();
    void replayStampsTheRecordedMoments_data();
    void replayStampsTheRecordedMoments();
    void badArguments_data();
    void badArguments();
    void lineFailures_data();
    void lineFailures();
    void lineLostDuringTheRun();
    void unreadableSession_data();
    void unreadableSession();
    void noPosition_data();
    void noPosition();
    void outputFile_data();
    void outputFile();
    void surveyAsTheWindowMeasuredIt();
    void surveyFollowsTheMarks();
    void surveyClosedDuringAPoint();
    void failedReadingCountsOnReplay();
    void surveyRefused_data();
    void surveyRefused();

private:
    // The program's environment: the test's settings, and neither a display
    // nor a Qt platform, which a headless program must not need.
    QProcessEnvironment environment() const;
    // Runs the program to its end and blocks meanwhile. For a run that has to be watched or
    // stopped, signalStopsTheSweepingAndCloses starts its own process.
    CliResult run(const QStringList &arguments);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Records `readings` readings of noisy beacons through the window, its
    // position log on, into `sessionPath` and `logPath`; the last one with B
    // silent. The window is closed at the end.
    bool recordThroughTheWindow(int readings, const QString &sessionPath, const QString &logPath);
    bool chooseFile(const char *action, const char *dialog, const QString &path);
    // Surveys the points of `pointsPath` through the window while it records
    // `sessionPath`, exports the survey into `exportFolder` and closes the
    // window.
    bool surveyThroughTheWindow(const QString &pointsPath, const QString &sessionPath,
                                const QString &exportFolder);

    // One pair for the whole run, brought back to a known state by init. It is declared before the
    // window built on it, so it is destroyed after it.
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    std::unique_ptr<BeaconWindow> m_window;
    // A new folder for each row, so a session or a log left by one cannot be read by the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The settings folder, used by the window in this process and handed to the program through
    // its environment: what writeSettings writes is what both read.
    QString m_home;
};

// The settings folder is moved first, before the application is initialised, so that settings read
// from then on come from the temporary folder and not from the operator's own.
void TestCli::initTestCase()
{
    m_home = useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
}

// Runs before each row. A failed check leaves its test at once, skipping whatever the test would
// have put back, so the faults, delay and target are reset here and not trusted to the test
// before.
void TestCli::init()
{
    m_beacons->setFault(beacons::Fault::None);
    m_beacons->setReplyDelay(beacons::DefaultReplyDelayMs);
    m_beacons->setTarget({0.5, 0.5});
    // The tests compare the beginning, the end or the whole of what a beacon received, so both
    // start empty.
    m_beacons->a().clearReceived();
    m_beacons->b().clearReceived();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_window = std::make_unique<BeaconWindow>(*m_beacons, m_home);
    // The plain settings. A test that needs others writes them over these.
    QVERIFY(m_window->writeSettings());
}

// Runs after a failed row too. The window goes before the folder, since it may still be recording
// or logging into files there.
void TestCli::cleanup()
{
    m_window.reset();
    m_dir.reset();
}

QProcessEnvironment TestCli::environment() const
{
    // Starts from the test's own environment, so the search paths and the time zone stay as they
    // are. The time zone counts: session starts are written without one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home);
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// This thread turns no event loop while it waits, so the beacons have to answer without it, and
// datagrams sent meanwhile stay queued in their socket until the test reads them.
CliResult TestCli::run(const QStringList &arguments)
{
    QProcess program;
    program.setProcessEnvironment(environment());
    program.start(QStringLiteral(ORVELA_CLI_PROGRAM), arguments);
    CliResult result;
    // No limit of its own on the wait. A program that does not start or ends by a signal returns
    // the result untouched, with exit code -1.
    if (!program.waitForFinished(-1) || program.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = program.exitCode();
    result.out = program.readAllStandardOutput();
    result.err = QString::fromUtf8(program.readAllStandardError());
    return result;
}

void TestCli::readWritesOneLineAReading_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("json");

    // A period with room for the beacons' 20 ms replies on a loaded machine:
    // every line must hold a position.
    const QStringList reading{"read", "--count", "5", "--period-ms", "100"};
    QTest::newRow("csv") << reading << false;
    QTest::newRow("ndjson") << reading + QStringList{"--format", "ndjson"} << true;
    // The command line names the devices the settings name.
    QTest::newRow("devices given") << reading + QStringList{"--line-a", m_beacons->a().devicePath(),
                                                            "--line-b", m_beacons->b().devicePath()}
                                   << false;
    // Longer than a timer holds (some 24,8 days): the count ends the run,
    // not the duration wrapped to a few milliseconds or refused as negative.
    QTest::newRow("duration past 2^32 ms")
        << reading + QStringList{"--duration", "4294967,3"} << false;
    // 2592000 s are 2 592 000 000 ms, more than the 2 147 483 647 a signed 32-bit number holds, so
    // a narrowed value would be negative. In the row above, 4294967,3 s are 4 294 967 300 ms, 4
    // more than 2^32: narrowed, the run would last 4 ms. That row also shows the decimal comma
    // accepted.
    QTest::newRow("duration of 30 days") << reading + QStringList{"--duration", "2592000"} << false;
}

void TestCli::readWritesOneLineAReading()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, json);

    const CliResult result = run(arguments);
    // Compared before the exit code, so that a failed run shows its message and not just a number.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QList<QByteArray> lines = linesOf(result.out);
    // The header belongs to the CSV form alone and is taken off, which leaves five lines to check
    // in either form. positionLogHeader ends with the newline that linesOf removed.
    if (!json) {
        QCOMPARE(lines.value(0) + '\n', positionLogHeader());
        lines.removeFirst();
    }
    QCOMPARE(lines.size(), 5);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (json) {
            QJsonParseError error;
            const QJsonObject object = QJsonDocument::fromJson(lines[i], &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            // Readings are numbered from 1.
            QCOMPARE(object.value(QLatin1String("seq")).toInt(), i + 1);
            QCOMPARE(object.value(QLatin1String("status")).toString(), QStringLiteral("ok"));
            // The target in the middle of the field, 3000 mm between the beacons.
            QVERIFY(qAbs(object.value(QLatin1String("x_mm")).toDouble() - 1500.0) < 30.0);
        } else {
            // Sixteen columns in each line, empty ones included. Columns 7 and 8 hold the
            // position; 30 mm leaves room for the rounding of the angles to whole steps.
            const QList<QByteArray> fields = lines[i].split(',');
            QCOMPARE(fields.size(), 16);
            QVERIFY(qAbs(fields[7].toDouble() - 1500.0) < 30.0);
            QVERIFY(!fields[8].isEmpty());
        }
    }
    // Initialised and set sweeping as F2 and F3 do, then read; stopped as
    // F4 does at the end.
    QVERIFY(m_beacons->a().received().startsWith("UUUUU>?"));
    QVERIFY(m_beacons->b().received().startsWith("UUUUU<?"));
    // The program may be gone before its last bytes have come through the pty, hence the wait.
    // "?!" also shows that nothing was asked after the stop.
    QTRY_VERIFY(m_beacons->a().received().endsWith("?!"));
    QTRY_VERIFY(m_beacons->b().received().endsWith("?!"));
    // One request for each line written. The waits above have seen the final '!', so no '?' can
    // still be on its way.
    QCOMPARE(m_beacons->a().received().count('?'), 5);
}

void TestCli::readStreamsWhatItWrites_data()
{
    // The port is not known until the test has bound its socket, so it is left open as %1.
    QTest::addColumn<QString>("destination");

    QTest::newRow("IPv6 address") << "[::1]:%1";
    // Looked up before the first reading: every one is streamed.
    QTest::newRow("name") << "localhost:%1";
}

void TestCli::readStreamsWhatItWrites()
{
    QFETCH(QString, destination);

    // Both families: "localhost" may come as ::1 or 127.0.0.1.
    QUdpSocket receiver;
    // Port 0 lets the system pick a free one, so runs side by side do not collide.
    QVERIFY(receiver.bind(QHostAddress::Any, 0));
    const CliResult result = run({"read", "--count", "3", "--period-ms", "50", "--format", "ndjson",
                                  "--udp", destination.arg(receiver.localPort())});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> lines = linesOf(result.out);
    QCOMPARE(lines.size(), 3);
    // Each datagram is its reading's line, but for the moment it was sent.
    for (const QByteArray &line : lines) {
        // The run is over and the datagrams should be queued already; the wait covers one the
        // system has yet to deliver.
        QTRY_VERIFY(receiver.hasPendingDatagrams());
        QJsonObject sent = QJsonDocument::fromJson(receiver.receiveDatagram().data()).object();
        QJsonObject written = QJsonDocument::fromJson(line).object();
        QVERIFY(sent.contains(QLatin1String("sent")));
        // Its presence is checked first, then it is taken out of both objects, and the rest has to
        // agree field by field, whatever the order of the keys.
        sent.remove(QLatin1String("sent"));
        written.remove(QLatin1String("sent"));
        QCOMPARE(sent, written);
    }
    // Three lines, three datagrams: nothing was sent twice or for a reading that was not written.
    QVERIFY(!receiver.hasPendingDatagrams());
}

void TestCli::trackerAsChosen_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("filtered");

    // The agility stands in the settings with a decimal point, and is given on the command line
    // with a comma, "0,5".
    const QByteArray on = "[Suivi]\nOn=1\nAgility=2.5\n";
    QTest::newRow("off by default") << QByteArray() << QStringList() << false;
    QTest::newRow("on in the settings") << on << QStringList() << true;
    QTest::newRow("on for the run")
        << QByteArray() << QStringList{"--track", "--agility", "0,5"} << true;
    // The option wins over the settings, which have the tracker on.
    QTest::newRow("off for the run") << on << QStringList{"--no-track"} << false;
}

void TestCli::trackerAsChosen()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(bool, filtered);

    QVERIFY(m_window->writeSettings(settings));
    // Taken after the row's settings are written. The comparison at the end then shows that
    // --track and --no-track are not saved for later runs.
    const QByteArray settingsBefore = fileBytes(m_window->settingsFile());
    const CliResult result =
        run(QStringList{"read", "--count", "3", "--period-ms", "50"} + arguments);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> lines = linesOf(result.out);
    QCOMPARE(lines.size(), 4);
    // The first of the four lines is the header.
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> fields = line.split(',');
        // The target stands still: the filter starts on it and stays there.
        QCOMPARE(!fields[11].isEmpty(), filtered);
        // Column 15 is empty without the tracker and "0" with it. Column 11, the filtered x, has
        // to stay within 10 mm of the measured x in column 7.
        QCOMPARE(fields[15], filtered ? QByteArray("0") : QByteArray());
        if (filtered)
            QVERIFY2(qAbs(fields[11].toDouble() - fields[7].toDouble()) < 10.0, line.constData());
    }
    QCOMPARE(fileBytes(m_window->settingsFile()), settingsBefore);
}

void TestCli::unreadableSettingTold_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("message");

    // A value of another type, which no default can be read from.
    QTest::newRow("period") << QByteArray("[Lecture]\nPeriodMs=@Rect(1 2 3 4)\n")
                            << "Echec à l'obtention des données pour 'PeriodMs'\n";
    QTest::newRow("distance") << QByteArray("[Terrain]\nBaselineMm=@Rect(1 2 3 4)\n")
                              << "Echec à l'obtention des données pour 'BaselineMm'\n";
}

void TestCli::unreadableSettingTold()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, message);

    QVERIFY(m_window->writeSettings(settings));
    // Told once, before the first line, and the default stands for it.
    const CliResult result = run({"read", "--count", "2"});
    QCOMPARE(result.err, message);
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> lines = linesOf(result.out);
    QCOMPARE(lines.size(), 3);
    // The position also proves the default distance: the target stands in the middle, so x comes
    // near 1500 only if 3000 mm were used.
    QVERIFY2(qAbs(lines[1].split(',').value(7).toDouble() - 1500.0) < 30.0, lines[1].constData());
}

void TestCli::signalStopsTheSweepingAndCloses_data()
{
    QTest::addColumn<int>("signalNumber");

    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestCli::signalStopsTheSweepingAndCloses()
{
    QFETCH(int, signalNumber);

    QProcess program;
    program.setProcessEnvironment(environment());
    program.start(QStringLiteral(ORVELA_CLI_PROGRAM), {"read", "--period-ms", "50"});
    QByteArray out;
    // Four newlines are the header and three readings, so the signal arrives in the middle of a
    // run that is reading. Output read while waiting is kept in `out`, since a later call returns
    // only what is new.
    QVERIFY(QTest::qWaitFor(
        [&] {
            out += program.readAllStandardOutput();
            return out.count('\n') >= 4;
        },
        30000));
    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    QVERIFY(program.waitForFinished(-1));
    // A program killed by the signal would end as a crash. The normal exit with 0 shows that it
    // caught the signal and closed in order.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardError(), QByteArray());
    // What was written between the last look and the end. Without it the check on whole lines
    // would miss the very lines the signal could have cut.
    out += program.readAllStandardOutput();
    // Every line a whole one: a reading cut short by the signal writes none.
    QVERIFY(out.endsWith('\n'));
    // The beacons answer, so a line without an x would be a reading written before both replies
    // were in.
    for (const QByteArray &line : linesOf(out).mid(1))
        QVERIFY2(!line.split(',').value(7).isEmpty(), line.constData());
    QTRY_VERIFY(m_beacons->a().received().endsWith('!'));
    QTRY_VERIFY(m_beacons->b().received().endsWith('!'));
    // Checked apart from the '!' received: the beacon has to have acted on it as well.
    QTRY_VERIFY(!m_beacons->a().sweeping());
    QTRY_VERIFY(!m_beacons->b().sweeping());
}

void TestCli::readerOfTheOutputGone()
{
    // The pipe closes under the program once head has its lines.
    QProcess shell;
    shell.setProcessEnvironment(environment());
    // bash for its PIPESTATUS: entry 0 is the program's own status, where the pipeline's would be
    // head's. It is sent to standard error to keep it apart from the three lines. There is no
    // --count, so only the closed pipe can end the run.
    shell.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("'%1' read --period-ms 50 | head -n 3; echo \"${PIPESTATUS[0]}\" >&2")
             .arg(QStringLiteral(ORVELA_CLI_PROGRAM))});
    QVERIFY(shell.waitForFinished(-1));
    QCOMPARE(linesOf(shell.readAllStandardOutput()).size(), 3);
    // An ordinary end, not a signal that kills it, and nothing to tell.
    QCOMPARE(shell.readAllStandardError(), QByteArray("0\n"));
    QTRY_VERIFY(m_beacons->a().received().endsWith('!'));
    QTRY_VERIFY(m_beacons->b().received().endsWith('!'));
}

// Triggers the named action, then fills in the dialog that it opens. chooseFromField has to return
// with the dialog still open, since the answer comes only afterwards. False if either step fails.
bool TestCli::chooseFile(const char *action, const char *dialog, const QString &file)
{
    if (!m_window->chooseFromField(action) || !answerFileDialog(QString::fromLatin1(dialog), file))
        return false;
    // The choice is acted upon from the event loop, once the dialog has closed.
    QCoreApplication::processEvents();
    return true;
}

bool TestCli::recordThroughTheWindow(int readings, const QString &sessionPath,
                                     const QString &logPath)
{
    // Noise makes the readings differ from one another, so a replay that repeated one or changed
    // their order would not match the log. The fixed seed repeats it from run to run.
    m_beacons->setNoise(1, 20261217);
    m_beacons->setTarget({0.3, 0.6});
    if (!m_window->start() || !chooseFile("actSessionRecord", "SessionRecordDialog", sessionPath) ||
        !chooseFile("actPositionLog", "PositionLogDialog", logPath) ||
        !m_window->openLinkAndSweep())
        return false;
    // Shortens the wait for the last reading, which B leaves unanswered.
    m_window->form()->setReadingDeadlineMs(300);
    for (int i = 0; i < readings; ++i) {
        // Set just before the last reading, so exactly one line of the log has no position.
        if (i == readings - 1)
            m_beacons->b().setFault(beacons::Fault::NoAnswer);
        if (!m_window->readOnce())
            return false;
    }
    // The pair is shared, and init does not run again before the caller goes on.
    m_beacons->b().setFault(beacons::Fault::None);
    // With a recording or a log under way, the same action ends it and asks for no file. Both are
    // ended before the window closes, so the session has its end and the files are complete.
    if (!m_window->chooseFromField("actSessionRecord") ||
        !m_window->chooseFromField("actPositionLog"))
        return false;
    // Closing the window also frees the beacons' devices.
    m_window->close();
    m_beacons->setNoise(0, 0);
    return true;
}

void TestCli::replayWritesTheWindowsLog()
{
    const QString session = path(QStringLiteral("essai.session"));
    const QString recorded = path(QStringLiteral("enregistre.csv"));
    QVERIFY(recordThroughTheWindow(8, session, recorded));

    // Taken after the recording is finished, so a time copied from the session would lie before
    // it.
    const QDateTime replayed = QDateTime::currentDateTime();
    const CliResult result = run({"replay", session});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    // Every reading again, with the same angles, pixels, position and reply
    // times as the window logged them live.
    const QStringList expected = withoutWallClock(fileBytes(recorded));
    // The header and the eight readings, the last one without a position.
    QCOMPARE(expected.size(), 9);
    QCOMPARE(withoutWallClock(result.out), expected);
    // The wall clock is the replay's own, local, with milliseconds: not
    // the recording's.
    const QDateTime written = QDateTime::fromString(
        QString::fromLatin1(linesOf(result.out).value(1).split(',').first()), Qt::ISODateWithMs);
    QVERIFY(written.isValid());
    // The millisecond added allows for a written time cut to whole milliseconds.
    QVERIFY(written.addMSecs(1) >= replayed);
}

void TestCli::replayUnderTheCommandLinesTable_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("arguments");
    // Each position as the window placed it, times this.
    QTest::addColumn<double>("scale");

    // The angles stay, and the distance is twice the 3000 mm of the recording: the triangle
    // doubles, and with it both x and y.
    QTest::newRow("a distance of its own")
        << QByteArray() << QStringList{"--baseline-mm", "6000"} << 2.0;
    // A calibration in the settings, left out for this run.
    QTest::newRow("without the calibration")
        << QByteArray("[Etalonnage]\nPoints=5\nBeaconAX=-40\nBeaconAY=-35\nBeaconAOffset=2\n"
                      "BeaconBX=3050\nBeaconBY=-20\nBeaconBOffset=-3\nResidual=0.1\n")
        << QStringList{"--no-calibration"} << 1.0;
}

void TestCli::replayUnderTheCommandLinesTable()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(double, scale);

    const QString session = path(QStringLiteral("essai.session"));
    const QString recorded = path(QStringLiteral("enregistre.csv"));
    QVERIFY(recordThroughTheWindow(4, session, recorded));
    // Written only after the recording, so the window has placed its readings without the
    // calibration. That is why the scale without it is 1.
    QVERIFY(m_window->writeSettings(settings));
    const QByteArray settingsBefore = fileBytes(m_window->settingsFile());

    const CliResult result = run(QStringList{"replay", session} + arguments);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> before = linesOf(fileBytes(recorded));
    const QList<QByteArray> after = linesOf(result.out);
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 1; i < before.size(); ++i) {
        const QList<QByteArray> was = before[i].split(',');
        const QList<QByteArray> is = after[i].split(',');
        // Columns 1 to 4, the two bytes among them, hold what was read. Another table changes
        // where a reading is placed, not the reading.
        QCOMPARE(is.mid(1, 4), was.mid(1, 4));
        for (int column : {7, 8}) {
            // The last reading has no position, and no choice of table may give it one. An empty
            // field would otherwise pass as 0.
            if (was[column].isEmpty()) {
                QCOMPARE(is[column], QByteArray());
                continue;
            }
            QVERIFY2(qAbs(is[column].toDouble() - scale * was[column].toDouble()) <= 0.11,
                     after[i].constData());
        }
    }
    // The choices hold for the run alone: the settings are as they were.
    QCOMPARE(fileBytes(m_window->settingsFile()), settingsBefore);
}

void TestCli::replayTellsWhatTheWindowTells()
{
    // An unreadable line, and no "end": the recording was cut short.
    const QString session = path(QStringLiteral("coupee.session"));
    QVERIFY(writeFile(session, SessionHeader + sessionReading(100, 100, 100) + "33,0 A rx 64\n" +
                                   sessionReading(2100, 100, 100)));
    const CliResult result = run({"replay", "--speed", "4", "--format", "ndjson", session});
    QCOMPARE(result.exitCode, 0);
    // Both readings are there and the exit code is 0: the two messages are warnings and do not
    // stop the replay.
    QCOMPARE(linesOf(result.out).size(), 2);
    QCOMPARE(
        result.err,
        QStringLiteral("Ligne 12 illisible : 33,0 A rx 64.\n"
                       "La session %1 a été coupée avant sa fin : elle est rejouée jusque-là.\n")
            .arg(session));
}

void TestCli::replayStampsTheRecordedMoments_data()
{
    QTest::addColumn<QStringList>("options");

    QTest::newRow("at its pace") << QStringList{"--speed", "1"};
    QTest::newRow("fourfold") << QStringList{"--speed", "4"};
    QTest::newRow("as fast as it can") << QStringList{"--speed", "max"};
    QTest::newRow("tracked") << QStringList{"--speed", "max", "--track"};
}

void TestCli::replayStampsTheRecordedMoments()
{
    QFETCH(QStringList, options);

    // Uneven gaps of 200 and 300 ms, so moments counted from a fixed period would miss.
    const QList<qint64> requestsMs{100, 300, 600};
    QByteArray text = SessionHeader;
    for (const qint64 ms : requestsMs)
        text += sessionReading(ms, 100, 100);
    const QString session = path(QStringLiteral("essai.session"));
    QVERIFY(writeFile(session, text + "end\n"));
    // The pace changes how long the replay takes and must not change the moments written, so all
    // rows share the checks below.
    const CliResult result =
        run(QStringList{"replay", "--format", "ndjson"} + options + QStringList{session});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);

    // Each position at the moment it was true when recorded: the
    // recording's start plus its reading's replies, whatever the speed.
    const qint64 startMs =
        QDateTime::fromString(QStringLiteral("2026-12-16T18:40:00.123"), Qt::ISODateWithMs)
            .toMSecsSinceEpoch();
    const QList<QByteArray> lines = linesOf(result.out);
    QCOMPARE(lines.size(), requestsMs.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject object = QJsonDocument::fromJson(lines[i]).object();
        QCOMPARE(object.value(QStringLiteral("seq")).toInteger(), i + 1);
        // The field holds seconds as a floating-point number, in which .123 has no exact form.
        // Truncating could lose a millisecond, hence the rounding.
        const qint64 sinceStartMs =
            std::llround(object.value(QStringLiteral("timestamp")).toDouble() * 1000.0) - startMs;
        // Both replies came within 2,3 ms of the request.
        QVERIFY2(sinceStartMs >= requestsMs[i] && sinceStartMs <= requestsMs[i] + 3,
                 qPrintable(QString::number(sinceStartMs)));
    }
}

void TestCli::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no command") << QStringList{"--count", "3"}
                                << "Aucune commande : read, replay ou survey.";
    QTest::newRow("unknown command")
        << QStringList{"lire"} << "Commande inconnue : lire (read, replay ou survey)";
    QTest::newRow("unknown option")
        << QStringList{"read", "--vitesse", "2"} << "Option inconnue : --vitesse.";
    QTest::newRow("value missing")
        << QStringList{"read", "--count"} << "L'option --count attend une valeur.";
    QTest::newRow("value to a flag")
        << QStringList{"read", "--track=oui"} << "L'option --track ne prend pas de valeur.";
    // One below the smallest value allowed.
    QTest::newRow("period under the setting's range")
        << QStringList{"read", "--period-ms", "49"}
        << "Valeur incorrecte pour --period-ms : 49 (un nombre entier de 50 à 10000)";
    // 366 days are 31 622 400 s; this is one second more.
    QTest::newRow("duration past a year")
        << QStringList{"read", "--duration", "31622401"}
        << "Valeur incorrecte pour --duration : 31622401 (un nombre de secondes plus grand que "
           "0, 366 jours au plus)";
    // The value is joined to the option with '=' here and stands as a separate argument in the
    // other rows: both forms are read.
    QTest::newRow("no readings") << QStringList{"read", "--count=0"}
                                 << "Valeur incorrecte pour --count : 0 (un nombre entier d'au "
                                    "moins 1)";
    QTest::newRow("agility out of range")
        << QStringList{"read", "--agility", "12,5"}
        << "Valeur incorrecte pour --agility : 12,5 (un nombre de 0,1 à 10)";
    QTest::newRow("format") << QStringList{"read", "--format", "json"}
                            << "Valeur incorrecte pour --format : json (csv ou ndjson)";
    // An option that belongs to another command is refused and not passed over, so the operator
    // does not take it for applied.
    QTest::newRow("speed of a reading") << QStringList{"read", "--speed", "4"}
                                        << "L'option --speed ne s'applique qu'à la commande "
                                           "replay.";
    QTest::newRow("devices of a replay")
        << QStringList{"replay", "--line-a", "/dev/ttyS0", "s.session"}
        << "L'option --line-a ne s'applique qu'à la commande read.";
    QTest::newRow("replay of nothing")
        << QStringList{"replay"} << "La commande replay attend le fichier de la session.";
    QTest::newRow("points of a replay")
        << QStringList{"replay", "--points", "p.csv", "s.session"}
        << "L'option --points ne s'applique qu'à la commande survey.";
    QTest::newRow("survey of nothing") << QStringList{"survey", "--points", "p.csv"}
                                       << "La commande survey attend le fichier de la session.";
    // A survey writes figures, not lines: what shapes the lines is refused.
    QTest::newRow("count of a survey")
        << QStringList{"survey", "--count", "3", "s.session"}
        << "L'option --count ne s'applique pas à la commande survey.";
    QTest::newRow("tracker of a survey")
        << QStringList{"survey", "--track", "s.session"}
        << "L'option --track ne s'applique pas à la commande survey.";
    QTest::newRow("one argument too many")
        << QStringList{"replay", "a.session", "b.session"} << "Argument en trop : b.session.";
    // Without brackets nothing tells whether 9870 is the port or the last group of the address.
    QTest::newRow("IPv6 without brackets")
        << QStringList{"read", "--udp", "::1:9870"}
        << "Destination incorrecte pour --udp : ::1:9870 (HÔTE:PORT, ou [IPv6]:PORT)";
    QTest::newRow("no port") << QStringList{"read", "--udp", "127.0.0.1"}
                             << "Destination incorrecte pour --udp : 127.0.0.1 (HÔTE:PORT, ou "
                                "[IPv6]:PORT)";
    // Refused before a line is opened.
    QTest::newRow("a host no resolver takes")
        << QStringList{"read", "--udp", "poste de contrôle:9870"}
        << "L'hôte de diffusion poste de contrôle est introuvable.";
}

void TestCli::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const CliResult result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    // Only the first line is compared, so more text may follow the message.
    QCOMPARE(result.err.split(QLatin1Char('\n')).first(), message);
    // The arguments are refused before beacon A is sent anything, not even its initialisation.
    QCOMPARE(m_beacons->a().received(), QByteArray());
}

void TestCli::lineFailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Line 7's device in the settings; empty: the beacon's.
    QTest::addColumn<QString>("line7");
    QTest::addColumn<QString>("message");

    const QString absent = QStringLiteral("/dev/orvela-absent");
    const QString cause = QStringLiteral(
        "Erreur ouverture port balise A\nCause : ie_BadId - Specified comport doesn't exist.\n");
    QTest::newRow("a device on the command line")
        << QStringList{"read", "--line-a", absent, "--line-b", m_beacons->b().devicePath()}
        << QString() << cause;
    // The row leaves the devices out of the arguments, so the absent one can only come from the
    // settings, through `line7`.
    QTest::newRow("a device in the settings") << QStringList{"read"} << absent << cause;
    QTest::newRow("one device for both")
        << QStringList{"read", "--line-a", m_beacons->b().devicePath(), "--line-b",
                       m_beacons->b().devicePath()}
        << QString() << "Les deux balises ne peuvent pas utiliser le même port COM.\n";
}

void TestCli::lineFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, line7);
    QFETCH(QString, message);

    // Replaces the settings of init: beacon A is on COM7 and beacon B on COM8, and the [ports]
    // section says which devices these are. COM8 leads to the real beacon B, so only A's line can
    // fail.
    if (!line7.isEmpty())
        QVERIFY(writeFile(m_window->settingsFile(),
                          "[parms]\nBeaconAComPort=7\nBeaconBComPort=8\n\n[ports]\nCOM7=" +
                              QFile::encodeName(line7) +
                              "\nCOM8=" + QFile::encodeName(m_beacons->b().devicePath()) + "\n"));
    const CliResult result = run(arguments);
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.err, message);
    // B's device is good, yet it must receive nothing: a run that cannot have both lines starts
    // neither beacon.
    QCOMPARE(m_beacons->b().received(), QByteArray());
}

void TestCli::lineLostDuringTheRun()
{
    // Beacon A's adapter is pulled out at its first request.
    m_beacons->a().setFault(beacons::Fault::CloseLine);
    const CliResult result = run({"read", "--count", "5", "--period-ms", "50"});
    QCOMPARE(result.exitCode, 3);
    // Only the end is compared, so other messages may come before this one.
    QVERIFY2(result.err.endsWith(QStringLiteral("Communications interrompues : balise A.\n")),
             qPrintable(result.err));
    // The header alone: the line is lost at the first request, so no reading was completed.
    QCOMPARE(linesOf(result.out).size(), 1);
    // The pair outlives this test, so its line has to be open again for those that follow.
    m_beacons->a().reopenLine();
    QVERIFY(m_window->writeSettings());
}

void TestCli::unreadableSession_data()
{
    QTest::addColumn<QByteArray>("text");
    // The file's size when it is to be grown, sparse, past its text.
    QTest::addColumn<qint64>("size");
    // %1: the file.
    QTest::addColumn<QString>("message");

    // -1 keeps the file from being written at all; 0 leaves it at its text.
    QTest::newRow("missing") << QByteArray() << qint64(-1)
                             << "Impossible de lire la session %1 : Fichier introuvable.";
    QTest::newRow("no session") << QByteArray("time,byte_a\n") << qint64(0)
                                << "Le fichier %1 n'est pas une session enregistrée.";
    // One byte past the limit, with a good header, so only the size can be the reason for the
    // refusal.
    QTest::newRow("larger than any session")
        << SessionHeader << qint64(MostSessionFileBytes + 1)
        << "La session %1 est trop grande pour être rejouée : plus de 64 Mo.";
}

void TestCli::unreadableSession()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, size);
    QFETCH(QString, message);

    const QString session = path(QStringLiteral("abimee.session"));
    if (size >= 0)
        QVERIFY(writeFile(session, text));
    // Growing the file leaves a hole after its text, so the large file takes next to no time to
    // make.
    if (size > 0)
        QVERIFY(QFile::resize(session, size));
    const CliResult result = run({"replay", session});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, message.arg(session) + QLatin1Char('\n'));
    // Not even the header: the session is judged before any output starts.
    QCOMPARE(result.out, QByteArray());
}

void TestCli::noPosition_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("lines");

    QTest::newRow("silent beacons")
        << QStringList{"read", "--count", "2", "--period-ms", "100"} << true << 2;
    // Nobody started the sweeping: each beacon answers its end marker alone.
    QTest::newRow("beacons not sweeping")
        << QStringList{"read", "--no-init", "--count", "2", "--period-ms", "100"} << false << 2;
    // The session is added by the test itself, since init, which makes the folder, runs only after
    // this function has listed its rows.
    QTest::newRow("a session of timeouts") << QStringList{"replay"} << false << 2;
}

void TestCli::noPosition()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, silent);
    QFETCH(int, lines);

    if (silent)
        m_beacons->setFault(beacons::Fault::NoAnswer);
    // The beacons may still be sweeping from an earlier test, and would then answer with angles
    // although the program did not start them.
    if (arguments.contains(QLatin1String("--no-init"))) {
        QVERIFY(stopSweeping(m_beacons->a()));
        QVERIFY(stopSweeping(m_beacons->b()));
    }
    if (arguments == QStringList{"replay"}) {
        const QString session = path(QStringLiteral("muette.session"));
        // B is silent in the first reading and A in the second, so half an answer from either side
        // must not become a position.
        QVERIFY(writeFile(session, SessionHeader + sessionReading(100, 100, std::nullopt) +
                                       sessionReading(2100, std::nullopt, 100) + "end\n"));
        arguments << session;
    }
    const CliResult result = run(arguments);
    QCOMPARE(result.err, QString());
    // The lines are written all the same, with an empty x; the exit code of 4 is what tells a
    // script that the run placed nothing.
    QCOMPARE(result.exitCode, 4);
    const QList<QByteArray> written = linesOf(result.out);
    QCOMPARE(written.size(), 1 + lines);
    for (const QByteArray &line : written.mid(1))
        QCOMPARE(line.split(',').value(7), QByteArray());
    // Two requests and nothing else: --no-init leaves out the initialisation at the start and also
    // the stop at the end.
    if (arguments.contains(QLatin1String("--no-init"))) {
        QCOMPARE(m_beacons->a().received(), QByteArray("??"));
        QCOMPARE(m_beacons->b().received(), QByteArray("??"));
    }
}

void TestCli::outputFile_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<int>("exitCode");
    // %1: the file.
    QTest::addColumn<QString>("message");

    // An empty message means that nothing is expected on standard error.
    QTest::newRow("a new file") << "positions.csv" << 0 << QString();
    QTest::newRow("an existing file, replaced") << "ancien.csv" << 0 << QString();
    // A regular file stands where the path needs a folder, so opening fails whatever rights the
    // test runs with.
    QTest::newRow("under a regular file")
        << "ordinaire/positions.csv" << 5
        << "Impossible d'ouvrir le fichier des positions %1 : Nom de fichier incorrect.\n";
}

void TestCli::outputFile()
{
    QFETCH(QString, relativePath);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // Both files are made for each row, as each row has a folder of its own.
    QVERIFY(writeFile(path(QStringLiteral("ancien.csv")), "ancien contenu\n"));
    QVERIFY(writeFile(path(QStringLiteral("ordinaire")), "un fichier\n"));
    const QString output = path(relativePath);
    const CliResult result = run({"read", "--count", "2", "--period-ms", "50", "--output", output});
    QCOMPARE(result.err, message.isEmpty() ? QString() : message.arg(output));
    QCOMPARE(result.exitCode, exitCode);
    // With --output the positions go to the file alone. In the refused row nothing is written
    // anywhere.
    QCOMPARE(result.out, QByteArray());
    if (exitCode != 0) {
        // Refused before anything reached the beacons.
        QCOMPARE(m_beacons->a().received(), QByteArray());
        return;
    }
    const QList<QByteArray> lines = linesOf(fileBytes(output));
    // The header and two readings. A line left from "ancien contenu" would make a fourth.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.first().startsWith("time,byte_a,byte_b,"));
}

// An application with widgets, since the real window is driven in this process. The program runs
// in another one and does without.
QTEST_MAIN(TestCli)

bool TestCli::surveyThroughTheWindow(const QString &pointsPath, const QString &sessionPath,
                                     const QString &exportFolder)
{
    // The recording is started before the link is opened and the survey begun, so the session
    // holds every request and every mark. The session alone must later give the same figures.
    m_beacons->setNoise(1, 20261218);
    if (!m_window->start() || !chooseFile("actSessionRecord", "SessionRecordDialog", sessionPath) ||
        !m_window->openLinkAndSweep() || !m_window->chooseFromField("actSurvey"))
        return false;
    m_window->form()->setReadingDeadlineMs(300);
    auto *panel = m_window->form()->findChild<TSurveyPanel *>(QStringLiteral("SurveyPanel"));
    if (!panel)
        return false;
    const auto button = [panel](const char *name) {
        return panel->findChild<QAbstractButton *>(QString::fromLatin1(name));
    };
    // Four readings for each point: the three points of the caller's file make the 12 it expects.
    panel->findChild<QSpinBox *>(QStringLiteral("spReadings"))->setValue(4);
    QTest::mouseClick(button("btnLoad"), Qt::LeftButton);
    if (!answerFileDialog(QStringLiteral("SurveyPointsDialog"), pointsPath))
        return false;
    QCoreApplication::processEvents();
    // A reading before the first point's mark belongs to no point.
    if (!m_window->readOnce())
        return false;
    int reading = 0;
    // The panel goes on to the next point by itself once one is complete, and gives a negative
    // number after the last.
    while (panel->currentPoint() >= 0) {
        // The beacons are aimed at the point's true place before its measuring starts, so no
        // reading of it can come from the place before.
        m_beacons->setTargetMm(panel->points()[std::size_t(panel->currentPoint())].trueMm);
        QTest::mouseClick(button("btnMeasure"), Qt::LeftButton);
        // `reading` counts across the points. With three points of four readings, numbers 5 and 10
        // are silent: the first of the second point and the second of the third.
        while (panel->collecting()) {
            // Now and then B says nothing: the reading places no target.
            m_beacons->b().setFault(++reading % 5 == 0 ? beacons::Fault::NoAnswer
                                                       : beacons::Fault::None);
            if (!m_window->readOnce())
                return false;
        }
    }
    // The readings that follow are all to be answered.
    m_beacons->b().setFault(beacons::Fault::None);
    // The second point measured again, its first readings replaced.
    panel->choosePoint(1);
    // Points are counted from 0 here, so 1 is the second. Its four new readings take the place of
    // the old ones, the silent number 5 among them.
    m_beacons->setTargetMm(panel->points()[1].trueMm);
    QTest::mouseClick(button("btnMeasure"), Qt::LeftButton);
    while (panel->collecting()) {
        if (!m_window->readOnce())
            return false;
    }
    // Readings after the survey belong to no point either.
    if (!m_window->readOnce())
        return false;
    QTest::mouseClick(button("btnExport"), Qt::LeftButton);
    if (!answerFileDialog(QStringLiteral("SurveyExportDialog"), exportFolder))
        return false;
    QCoreApplication::processEvents();
    // Ends the recording, so that the session file is complete before the program reads it.
    if (!m_window->chooseFromField("actSessionRecord"))
        return false;
    m_window->close();
    m_beacons->setNoise(0, 0);
    return true;
}

void TestCli::surveyAsTheWindowMeasuredIt()
{
    const QString points = path(QStringLiteral("points.csv"));
    QVERIFY(writeFile(points, "x_mm,y_mm\n500,600\n1500,1200\n2600,700\n"));
    const QString session = path(QStringLiteral("releve.session"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("export"))));
    QVERIFY(surveyThroughTheWindow(points, session, path(QStringLiteral("export"))));
    const QJsonObject table =
        QJsonDocument::fromJson(fileBytes(path(QStringLiteral("export/table.json")))).object();
    const QJsonArray pointFigures =
        QJsonDocument::fromJson(fileBytes(path(QStringLiteral("export/points.json")))).array();
    // Three points of four readings. Measuring the second point again replaces its readings, so it
    // stays at 12 and does not become 16.
    QCOMPARE(table.value(QStringLiteral("asked")).toInt(), 12);
    // The third point keeps its silent reading, so not all of the readings are placed.
    QVERIFY(table.value(QStringLiteral("placed")).toInt() < 12);
    QCOMPARE(pointFigures.size(), 3);

    // The same figures from the session alone, with the points file or with
    // the points the marks name (all three were measured).
    for (const QStringList &arguments :
         {QStringList{"survey", "--points", points, session}, QStringList{"survey", session}}) {
        // The first run takes the points from the file, the second only from the marks. Each has
        // to give the very figures the window exported.
        const CliResult result = run(arguments);
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        const QJsonObject report = QJsonDocument::fromJson(result.out).object();
        QCOMPARE(report.value(QStringLiteral("table")).toObject(), table);
        QCOMPARE(report.value(QStringLiteral("points")).toArray(), pointFigures);
    }
}

void TestCli::surveyFollowsTheMarks()
{
    // A mark follows its point's first reading, before the next request:
    // point 5 from the second reading on, two of them; point 1 from the
    // last, which B leaves unanswered, whether its mark came before or after
    // the reading's end.
    const auto mark = [](qint64 ms, int point, double x, double y, int readings) {
        // The time in tenths, then the point's number, its true x and y and the readings it asks
        // for.
        return sessionMarkLine(ms * 10, {point, x, y, readings});
    };
    // 90 from A and nothing from B, so this reading ends by a timeout 300 ms after its request.
    QByteArray lastReading = sessionReading(8100, 90, std::nullopt);
    const QByteArray request = "8100.1 B tx 3F\n";
    // Puts the mark between B's request and A's reply, in the middle of the reading. It still has
    // to count for point 1, though the reading was not over when the mark was written.
    lastReading.insert(lastReading.indexOf(request) + request.size(), mark(8100, 1, 500, 500, 3));
    const QString session = path(QStringLiteral("marques.session"));
    // Of the five readings, the first comes before any mark, the second and third belong to point
    // 5, which asks for two, and the fourth to no point. The fifth belongs to point 1.
    QVERIFY(writeFile(session, SessionHeader + sessionReading(100, 100, 100) +
                                   sessionReading(2100, 100, 100) + mark(2200, 5, 1500, 1000, 2) +
                                   sessionReading(4100, 120, 80) + sessionReading(6100, 100, 100) +
                                   lastReading + "end\n"));

    const CliResult result = run({"survey", session});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QJsonObject report = QJsonDocument::fromJson(result.out).object();
    const QJsonArray points = report.value(QStringLiteral("points")).toArray();
    QCOMPARE(points.size(), 2);
    // In the order of their numbers, whatever the order of their marks, and
    // numbered as the marks number them.
    const auto figure = [&points](int index, const char *name) {
        return points[index].toObject().value(QLatin1String(name)).toDouble();
    };
    QCOMPARE(figure(0, "point"), 1.0);
    QCOMPARE(figure(1, "point"), 5.0);
    QCOMPARE(figure(0, "true_x_mm"), 500.0);
    // The mark asks for three readings, but the session ends after one: the figure counts the
    // readings taken, not those wanted.
    QCOMPARE(figure(0, "asked"), 1.0);
    QCOMPARE(figure(0, "placed"), 0.0);
    QCOMPARE(figure(1, "asked"), 2.0);
    QCOMPARE(figure(1, "placed"), 2.0);
    // The second and third readings' angles, not the first's or the fourth's.
    QVERIFY(figure(1, "sd_x_mm") > 1.0);
    // One reading of point 1 and two of point 5; the two readings outside any point are left out
    // of the table as well.
    QCOMPARE(
        report.value(QStringLiteral("table")).toObject().value(QStringLiteral("asked")).toInt(), 3);
}

// A point's readings as the window counted them when its survey window was
// closed while the readings went on: the point takes no more.
void TestCli::surveyClosedDuringAPoint()
{
    const QString points = path(QStringLiteral("points.csv"));
    QVERIFY(writeFile(points, "x_mm,y_mm\n1500,1200\n"));
    const QString session = path(QStringLiteral("releve.session"));
    QVERIFY(m_window->start());
    QVERIFY(chooseFile("actSessionRecord", "SessionRecordDialog", session));
    QVERIFY(m_window->openLinkAndSweep());
    QVERIFY(m_window->chooseFromField("actSurvey"));
    m_window->form()->setReadingDeadlineMs(300);
    auto *panel = m_window->form()->findChild<TSurveyPanel *>(QStringLiteral("SurveyPanel"));
    QVERIFY(panel);
    panel->findChild<QSpinBox *>(QStringLiteral("spReadings"))->setValue(4);
    QTest::mouseClick(panel->findChild<QAbstractButton *>(QStringLiteral("btnLoad")),
                      Qt::LeftButton);
    QVERIFY(answerFileDialog(QStringLiteral("SurveyPointsDialog"), points));
    // The points file is loaded from the event loop after the dialog has closed, so the panel may
    // not have it yet.
    QTRY_COMPARE(panel->points().size(), std::size_t(1));
    m_beacons->setTargetMm(panel->points()[0].trueMm);
    QTest::mouseClick(panel->findChild<QAbstractButton *>(QStringLiteral("btnMeasure")),
                      Qt::LeftButton);
    QVERIFY(m_window->readOnce());
    QVERIFY(m_window->readOnce());
    // Closed after two of the four readings asked for, with the window still reading. The two
    // readings that follow are recorded too.
    panel->close();
    QVERIFY(m_window->readOnce());
    QVERIFY(m_window->readOnce());
    QVERIFY(m_window->chooseFromField("actSessionRecord"));
    m_window->close();

    const CliResult result = run({"survey", session});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QJsonObject report = QJsonDocument::fromJson(result.out).object();
    const QJsonObject point = report.value(QStringLiteral("points")).toArray()[0].toObject();
    // Not 4: the session has to show that the point ended early, or the replay would fill it with
    // the two readings made after the panel was closed.
    QCOMPARE(point.value(QStringLiteral("asked")).toInt(), 2);
}

// A reading whose line failed, recorded by the recorder as the window
// records it, counts for its point on replay as it did in the window: the
// point of three readings takes a placed one, the failed one and a placed
// one, not the reading after them.
void TestCli::failedReadingCountsOnReplay()
{
    const QString session = path(QStringLiteral("echec.session"));
    TSessionRecorder recorder;
    TSessionSettings settings;
    settings.start = QDateTime::currentDateTime();
    recorder.start(session, settings);
    // One whole reading in the order the window has: its start, both requests, the replies, its
    // end. A failed one has requests and no reply. The times come from the recorder's own clock,
    // so they rise with the events.
    const auto reading = [&recorder](bool fails) {
        TReading read;
        read.startedTenths = recorder.nowTenths();
        recorder.sent('A', "?");
        recorder.sent('B', "?");
        if (fails) {
            read.end = TReadingEnd::Failed;
        } else {
            // Both beacons answer 100 and the end marker, which places the reading.
            for (char line : {'A', 'B'}) {
                recorder.received(line, 100);
                recorder.received(line, 0xFF);
            }
        }
        read.endedTenths = recorder.nowTenths();
        recorder.readingEnded(read);
    };
    reading(false);
    // Follows the first reading, as the window's marks do, so that reading is the first of the
    // three asked for.
    recorder.mark({1, 1500, 1000, 3});
    reading(true);
    reading(false);
    reading(false);
    // Ends the session before the program reads it.
    recorder.stop();

    const CliResult result = run({"survey", session});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QJsonObject report = QJsonDocument::fromJson(result.out).object();
    const QJsonObject point = report.value(QStringLiteral("points")).toArray()[0].toObject();
    QCOMPARE(point.value(QStringLiteral("asked")).toInt(), 3);
    // Readings one and three. Had the failed one not counted, the fourth would have taken its
    // place and three would be placed.
    QCOMPARE(point.value(QStringLiteral("placed")).toInt(), 2);
}

void TestCli::surveyRefused_data()
{
    QTest::addColumn<QByteArray>("marks");
    QTest::addColumn<QByteArray>("pointsFile");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // After the first reading's bytes, as the window writes it.
    const QByteArray mark2 = sessionMarkLine(1500, {2, 1500, 1000, 2});
    // The mark of the other rows stands at 1500 tenths, or 150 ms, after the first reading's
    // replies and well before the second reading at 2100 ms. Without any mark there is nothing to
    // measure, which gives exit code 4 and not the 2 of a bad input.
    QTest::newRow("no mark") << QByteArray() << QByteArray() << 4
                             << "La session %1 ne marque aucun point mesuré : elle n'a pas été "
                                "enregistrée pendant un relevé.";
    QTest::newRow("a point the file lacks")
        << mark2 << QByteArray("x_mm,y_mm\n1500,1000\n") << 2
        << "Le fichier des points n'a pas de point 2 : la session le mesure.";
    // Only y differs, 1000 in the mark and 1100 in the file. Matching the number of the point is
    // not enough: its place has to agree as well.
    QTest::newRow("a point the file has elsewhere")
        << mark2 << QByteArray("x_mm,y_mm\n500,500\n1500,1100\n") << 2
        << "La session mesure le point 2 en (1500,0 ; 1000,0) mm, le fichier des points le "
           "place en (1500,0 ; 1100,0) mm.";
    // Only the beginning of the message is given; surveyRefused compares no further than that.
    QTest::newRow("an unreadable points file")
        << mark2 << QByteArray("x;y\n1;2\n") << 2 << "Impossible de lire le fichier des points";
}

void TestCli::surveyRefused()
{
    QFETCH(QByteArray, marks);
    QFETCH(QByteArray, pointsFile);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const QString session = path(QStringLiteral("releve.session"));
    QVERIFY(writeFile(session, SessionHeader + sessionReading(100, 100, 100) + marks +
                                   sessionReading(2100, 100, 100) + "end\n"));
    QStringList arguments{"survey", session};
    // An empty points file in the row means that --points is left out, and the points come from
    // the marks.
    if (!pointsFile.isEmpty()) {
        QVERIFY(writeFile(path(QStringLiteral("points.csv")), pointsFile));
        arguments << "--points" << path(QStringLiteral("points.csv"));
    }
    const CliResult result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // Some messages name no session, and QString::arg warns about a text without a place to fill.
    if (message.contains(QLatin1String("%1")))
        message = message.arg(session);
    QVERIFY2(result.err.startsWith(message), qPrintable(result.err));
    // No part of a report may come out when the survey is refused.
    QCOMPARE(result.out, QByteArray());
}

#include "tst_cli.moc"
