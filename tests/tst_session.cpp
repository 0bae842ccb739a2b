// SPDX-License-Identifier: MIT
// Recorded sessions: the file format read and written, a session recorded
// from the real window against virtual beacons on real ptys, and played back
// through the window's own display step.
#include "app/mainform.h"
#include "base/errors.h"
#include "console/qvConsole.h"
#include "link/TPositionReader.h"
#include "positioning/tableposes.h"
#include "session/session.h"
#include "session/sessionplayer.h"
#include "support/beaconwindow.h"
#include "support/filedialogdriver.h"
#include "support/modalcatcher.h"
#include "support/openfiles.h"
#include "support/testenv.h"
#include "tracking/trackingstage.h"
#include "virtualbeacon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

using Events = QList<TSessionEvent>;
using Problems = QList<TSessionProblem>;
// Q_DECLARE_METATYPE lets these types travel in a QVariant, which is how QTest::addColumn and
// QFETCH hand table rows to the tests. The two aliases exist because the macro needs a single name
// without template brackets or commas.
Q_DECLARE_METATYPE(TSessionSettings)
Q_DECLARE_METATYPE(Events)
Q_DECLARE_METATYPE(Problems)

namespace {

// The action's text while no recording runs. Tests compare with it to tell that a recording has
// stopped or never began, since during one the text changes to the stop wording with the file's
// name.
const QString StartRecordText = QStringLiteral("Enregistrer la session…");

// Builds an event for one byte on one line. `tenths` counts tenths of a millisecond, so 125 is
// written "12.5". The kind is left at the value a new TSessionEvent has, which the writer treats
// as a byte.
TSessionEvent byteEvent(qint64 tenths, char line, bool sent, quint8 byte)
{
    TSessionEvent event;
    event.tenths = tenths;
    event.line = line;
    event.sent = sent;
    event.byte = byte;
    return event;
}

// Builds an event that carries a time and a kind but no byte, such as Timeout at 20131, written
// "2013.1 timeout". The line, direction and byte keep their initial values.
TSessionEvent markEvent(qint64 tenths, TSessionEvent::Kind kind)
{
    TSessionEvent event;
    event.kind = kind;
    event.tenths = tenths;
    return event;
}

// Turns an event into its line in the file, without the newline. Tests compare events through this
// text, so a mismatch shows up in readable form and the writer's own format decides what counts as
// equal.
QString eventText(const TSessionEvent &event)
{
    return QString::fromLatin1(sessionEventLine(event)).trimmed();
}

QStringList eventTexts(const Events &events)
{
    QStringList texts;
    for (const TSessionEvent &event : events)
        texts << eventText(event);
    return texts;
}

// Gives problems as the user would read them, "Ligne 7 illisible : …", so a comparison covers the
// line number and the quoted text at once.
QStringList problemTexts(const Problems &problems)
{
    QStringList texts;
    for (const TSessionProblem &problem : problems)
        texts << sessionProblemText(problem);
    return texts;
}

// A file that cannot be opened gives the same empty result as an empty one. Passed on to
// parseSession, that raises EAppError, so a recording that was never created still fails its test.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray Header = "orvela-session 1\n"
                          "start 2026-12-16T18:40:00.123\n"
                          "distance-mm 3000\n"
                          "calibration none\n"
                          "period-ms 2000\n";

// One reading at `ms` whose replies take two milliseconds.
QByteArray readingAt(qint64 ms)
{
    // Milliseconds become the tenths that events use. For readingAt(1000), `at` is 10000: the
    // requests go out at 10000 and 10001, A's reply ends at 10021 and B's at 10023.
    const qint64 at = ms * 10;
    QByteArray text;
    // The events are listed in time order, the two lines interleaved as in a live reading. Both
    // replies are a value byte followed by 0xFF, the marker that ends a reply.
    for (const TSessionEvent &event :
         {byteEvent(at, 'A', true, 0x3F), byteEvent(at + 1, 'B', true, 0x3F),
          byteEvent(at + 20, 'A', false, 0x64), byteEvent(at + 21, 'A', false, 0xFF),
          byteEvent(at + 22, 'B', false, 0x64), byteEvent(at + 23, 'B', false, 0xFF)})
        text += sessionEventLine(event);
    return text;
}

// A command at the start, then a reading ten minutes later: the player
// waits with its bar shown and no reading in progress.
const QByteArray TenMinutesAhead = "0.0 A tx 55\n" + readingAt(600000) + "end\n";

// Replaces whatever the file held. A short write counts as failure, so no test runs on a file that
// is missing its tail.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// How far apart two colours are, the largest of their channels' differences.
int colourDistance(QColor left, QColor right)
{
    // The largest difference decides, not the sum: (255, 0, 0) against (200, 10, 0) gives 55, and
    // black against white gives 255.
    return std::max({std::abs(left.red() - right.red()), std::abs(left.green() - right.green()),
                     std::abs(left.blue() - right.blue())});
}

} // namespace

// Qt Test runs the private slots in the order declared, with init and cleanup around every data
// row. The beacons live for the whole run, while the window, the temporary directory and the
// catcher of message boxes are made anew for each row. Tests therefore share nothing but the
// beacons' state and the config home, and the helpers below rely on the window that init built.
class TestSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // The format.
    void roundTrip_data();
    void roundTrip();
    void unreadableLines_data();
    void unreadableLines();
    void notASession();
    void surveyMarks_data();
    void surveyMarks();
    void quotedUnreadableLines_data();
    void quotedUnreadableLines();
    void smallFileUnderATightAddressSpace();

    // Recording from the window.
    void recordedFromTheWindow();
    void recordingRefused_data();
    void recordingRefused();
    void recordingOnAFullDisk();
    void closingEndsTheRecording();

    // Playing back.
    void replayLogsWhatTheRecordingLogged();
    void replayUnderACalibrationMadeAfterwards();
    void pauseStepAndStop();
    void playedReadingKeepsItsRecordedTimes();
    void eachOpeningAndEachPlayingItsOwnClock();
    void replayMatchesALiveCommandDuringAReading_data();
    void replayMatchesALiveCommandDuringAReading();
    void speedAppliesToTheGapInProgress();
    void barShowsTheRecordedSettings_data();
    void barShowsTheRecordedSettings();
    void barIsReadable();
    void cornerBoxesEachInTheirPlace();
    void replayBoxes_data();
    void replayBoxes();
    void tooLargeNamesItsFileWhole_data();
    void tooLargeNamesItsFileWhole();
    void bigFileKeepsTheWindowAnswering();
    void replayOffWhileTheLinesAreOpen();
    void closingStopsAPausedReading();

private:
    bool chooseRecordFile(const QString &path);
    bool chooseLogFile(const QString &path);
    // Records `readings` readings of noisy beacons, the position log on,
    // into `sessionPath` and `logPath`; the last one with B silent.
    bool recordReadings(int readings, const QString &sessionPath, const QString &logPath);
    // Plays the session as fast as possible, the position log on into
    // `logPath`, and waits for its end.
    bool replay(const QString &sessionPath, const QString &logPath);
    // Stops the session's recording and the position log, and closes the lines.
    bool finishRecording();
    // Chooses the session to replay; true once its bar shows.
    bool startReplay(const QString &sessionPath);
    // Looks the bar up afresh on each call and gives null when no session is being played. The bar
    // comes and goes with the playback, so a pointer to it must not be kept past the end of one.
    QWidget *sessionBar() const;
    // Once the player's next reading has begun, pauses it there and runs
    // `during` from inside it; the reading waits with no deadline meanwhile.
    // Plays what comes before that reading as fast as it can.
    void pauseInNextReading(std::function<void()> during);

    // Created once in initTestCase and shared by all tests, so what one test sets on it would
    // reach the next. init puts the fault, the reply delay and the target back.
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    // Built on the beacons above and dropped in cleanup while they still exist.
    std::unique_ptr<BeaconWindow> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Collects the message boxes that open during a test. An empty list at the end of a test is
    // its check that nothing was reported to the user.
    ModalCatcher *boxes = nullptr;
    QString m_home;
};

// The temporary config home comes first, so that it is in place before the application is
// initialised and before any window is built. Its path is kept to be handed to every BeaconWindow.
void TestSession::initTestCase()
{
    m_home = useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
}

// Puts back what an earlier test may have left on the shared beacons, such as a silent B or
// replies delayed by 400 ms. A failed check here makes Qt Test skip the test function that
// follows.
void TestSession::init()
{
    m_beacons->setFault(beacons::Fault::None);
    m_beacons->setReplyDelay(beacons::DefaultReplyDelayMs);
    m_beacons->setTarget({0.5, 0.5});
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The catcher is there before the window, so a box opened as early as the window's start is
    // caught too.
    boxes = new ModalCatcher(this);
    m_window = std::make_unique<BeaconWindow>(*m_beacons, m_home);
    // Settings are written before any test calls start(). A test that needs others writes them
    // again before starting, or closes the window first and starts it anew.
    QVERIFY(m_window->writeSettings());
}

// The window goes first, while the catcher and the directory holding its open files are still
// there. Qt Test runs this after a failed test as well, so a recording or a playback cut off by a
// failed check does not reach the next test.
void TestSession::cleanup()
{
    m_window.reset();
    delete boxes;
    boxes = nullptr;
    m_dir.reset();
}

// True means the dialog was shown and answered, not that a recording has begun: recordingRefused
// gets true for a path that cannot be opened. Call it with no recording in progress, because
// choosing the action during one stops it and shows no dialog.
bool TestSession::chooseRecordFile(const QString &path)
{
    if (!m_window->chooseFromField("actSessionRecord") ||
        !answerFileDialog(QStringLiteral("SessionRecordDialog"), path))
        return false;
    // The choice is acted upon from the event loop, once the dialog has closed.
    QCoreApplication::processEvents();
    return true;
}

// Each row pairs settings and events with the exact bytes of their file. The nominal row takes in
// a byte below 0x10, written "05" with its leading zero, and a time of 99999999 tenths, written
// "9999999.9".
void TestSession::roundTrip_data()
{
    QTest::addColumn<TSessionSettings>("settings");
    QTest::addColumn<Events>("events");
    QTest::addColumn<QByteArray>("text");

    TSessionSettings nominal;
    nominal.start = QDateTime(QDate(2026, 12, 16), QTime(18, 40, 0, 123));
    const Events reading = {
        byteEvent(125, 'A', true, 0x3F),
        byteEvent(126, 'B', true, 0x3F),
        byteEvent(330, 'A', false, 0x64),
        byteEvent(331, 'A', false, 0xFF),
        byteEvent(20130, 'B', false, 0x05),
        markEvent(20131, TSessionEvent::Kind::Timeout),
        markEvent(99999999, TSessionEvent::Kind::Stop),
    };
    QTest::newRow("nominal") << nominal << reading
                             << Header + "12.5 A tx 3F\n12.6 B tx 3F\n33.0 A rx 64\n33.1 A rx FF\n"
                                         "2013.0 B rx 05\n2013.1 timeout\n9999999.9 stop\nend\n";
    // Starts from the nominal settings and changes the rest, so the start time is shared by both
    // rows.
    TSessionSettings calibrated = nominal;
    calibrated.distanceMm = 2750;
    calibrated.periodMs = 250;
    // 2.4200000000000004 is a different double from 2.42 and needs all its 17 digits. A writer
    // that rounded to fewer would pass with simpler numbers and fail here. In the file the six
    // values run x, y and offset for A, then the same for B.
    calibrated.calibration = TTablePoses{{-41.25, -38, 2.4200000000000004}, {3040.5, -0.1, -3}};
    QTest::newRow("calibrated, no event")
        << calibrated << Events()
        << QByteArray("orvela-session 1\nstart 2026-12-16T18:40:00.123\ndistance-mm 2750\n"
                      "calibration -41.25 -38 2.4200000000000004 3040.5 -0.1 -3\n"
                      "period-ms 250\nend\n");
}

// The writer and the reader are both held against the same literal text. Checked only against one
// another, they could share a mistake and still agree.
void TestSession::roundTrip()
{
    QFETCH(TSessionSettings, settings);
    QFETCH(Events, events);
    QFETCH(QByteArray, text);

    // The order of the file: signature, settings, events in time order, end line.
    QByteArray written = sessionSignature() + sessionHeaderText(settings);
    for (const TSessionEvent &event : events)
        written += sessionEventLine(event);
    written += sessionEndLine();
    QCOMPARE(written, text);

    // The second argument is the file's name as error messages give it; nothing is opened here.
    const TSession read = parseSession(text, QStringLiteral("s"));
    QVERIFY(read.problems.isEmpty());
    QVERIFY(read.ended);
    QCOMPARE(read.settings.start, settings.start);
    QCOMPARE(read.settings.distanceMm, settings.distanceMm);
    QCOMPARE(read.settings.periodMs, settings.periodMs);
    // Compared before the calibrations are dereferenced below, so a calibration lost in reading
    // fails here instead of reading an empty optional.
    QCOMPARE(read.settings.calibration.has_value(), settings.calibration.has_value());
    if (settings.calibration) {
        const TTablePoses &got = *read.settings.calibration;
        const TTablePoses &put = *settings.calibration;
        // Exactly: the numbers are written as short as reads back the same.
        QCOMPARE(QList<double>({got.a.xMm, got.a.yMm, got.a.offsetSteps, got.b.xMm, got.b.yMm,
                                got.b.offsetSteps}),
                 QList<double>({put.a.xMm, put.a.yMm, put.a.offsetSteps, put.b.xMm, put.b.yMm,
                                put.b.offsetSteps}));
    }
    QCOMPARE(eventTexts(read.events), eventTexts(events));
}

// Rows of a file's body, to be put after Header. The malformed lines each break one rule: a time
// has one decimal and no minus sign, the line is A or B, the direction is tx or rx, the byte has
// exactly two hexadecimal digits, fields are one space apart and nothing follows the byte.
// Settings with unusable values and unknown words are also skipped, and the good line after them
// is still read.
void TestSession::unreadableLines_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<bool>("ended");

    QTest::newRow("comments and empty lines")
        << QByteArray("# essai\n\n12.5 A tx 3F\n#\nend\n") << QStringList{"12.5 A tx 3F"}
        << QStringList() << true;
    // Line numbers count from the signature, line 1; the header has five.
    QTest::newRow("malformed lines skipped")
        << QByteArray("12.5 A tx 3F\n12 A rx 64\n12.5 C rx 64\n12.5 A up 64\n12.5 A rx 6\n"
                      "12.5 A rx 6G\n12.5 A rx 64 FF\n-1.0 A rx 64\n12.5  A rx 64\n"
                      "distance-mm trois\ncalibration 1 2 3\nhello\n33.0 B rx FF\nend\n")
        << QStringList{"12.5 A tx 3F", "33.0 B rx FF"}
        << QStringList{"Ligne 7 illisible : 12 A rx 64",
                       "Ligne 8 illisible : 12.5 C rx 64",
                       "Ligne 9 illisible : 12.5 A up 64",
                       "Ligne 10 illisible : 12.5 A rx 6",
                       "Ligne 11 illisible : 12.5 A rx 6G",
                       "Ligne 12 illisible : 12.5 A rx 64 FF",
                       "Ligne 13 illisible : -1.0 A rx 64",
                       "Ligne 14 illisible : 12.5  A rx 64",
                       "Ligne 15 illisible : distance-mm trois",
                       "Ligne 16 illisible : calibration 1 2 3",
                       "Ligne 17 illisible : hello"}
        << true;
    // A recording cut short: its last line has no end, and no "end" line.
    QTest::newRow("cut short") << QByteArray("12.5 A tx 3F\n33.0 A rx 6")
                               << QStringList{"12.5 A tx 3F"}
                               << QStringList{"Ligne 7 illisible : 33.0 A rx 6"} << false;
    // When the cut falls between two lines nothing is unreadable, so the missing end line is the
    // one sign that the recording is incomplete.
    QTest::newRow("cut after a whole line")
        << QByteArray("12.5 A tx 3F\n") << QStringList{"12.5 A tx 3F"} << QStringList() << false;
    QTest::newRow("lines after the end")
        << QByteArray("12.5 A tx 3F\nend\n13.0 A tx 3F\n") << QStringList{"12.5 A tx 3F"}
        << QStringList{"Ligne 8 illisible : 13.0 A tx 3F"} << true;
}

// Unreadable lines must not raise an error: the good events are kept, the bad lines listed in file
// order, and the settings read before them stand.
void TestSession::unreadableLines()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, events);
    QFETCH(QStringList, problems);
    QFETCH(bool, ended);

    const TSession session = parseSession(Header + body, QStringLiteral("s"));
    QCOMPARE(eventTexts(session.events), events);
    QCOMPARE(problemTexts(session.problems), problems);
    QCOMPARE(session.ended, ended);
    QCOMPARE(session.settings.distanceMm, 3000);
}

// A mark's fields are the time, the word, the point's number, its x and y in millimetres and its
// count of readings. Points are numbered from 1 and need at least one reading, while coordinates
// may be negative. "inf" has a row of its own because many number parsers accept it.
void TestSession::surveyMarks_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("readable");

    QTest::newRow("whole millimetres") << QByteArray("12.5 survey-point 3 1250 750 20") << true;
    QTest::newRow("decimals, behind the beacons")
        << QByteArray("12.5 survey-point 1 0.1 -35.25 1") << true;
    QTest::newRow("point 0") << QByteArray("12.5 survey-point 0 1250 750 20") << false;
    QTest::newRow("no reading") << QByteArray("12.5 survey-point 3 1250 750 0") << false;
    QTest::newRow("not a number") << QByteArray("12.5 survey-point 3 x 750 20") << false;
    QTest::newRow("not finite") << QByteArray("12.5 survey-point 3 inf 750 20") << false;
    QTest::newRow("a word short") << QByteArray("12.5 survey-point 3 1250 750") << false;
}

void TestSession::surveyMarks()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, readable);

    // No settings lines stand between the signature and the first event, and the readable rows
    // still expect no problem: a session may leave its settings out.
    const TSession read =
        parseSession(sessionSignature() + "12.0 A tx 3F\n" + line + "\nend\n", QStringLiteral("s"));
    QCOMPARE(read.problems.isEmpty(), readable);
    // A readable mark goes to two places: its data into `marks`, and an event of kind Mark into
    // `events`, which keeps its place in time. An unreadable one goes to neither and leaves the
    // byte event alone.
    QCOMPARE(read.marks.size(), readable ? 1 : 0);
    QCOMPARE(read.events.size(), readable ? 2 : 1);
    if (!readable)
        return;
    QCOMPARE(read.events[1].kind, TSessionEvent::Kind::Mark);
    QCOMPARE(read.events[1].tenths, 125);
    // Written back as it was read, every digit kept.
    QCOMPARE(sessionMarkLine(read.events[1].tenths, read.marks[0]), line + '\n');
}

// A wrong first line is refused with an error, unlike bad lines further down, which are skipped.
// The cases are an empty file, another version number, a CSV file, and the right signature without
// its newline.
void TestSession::notASession()
{
    for (const QByteArray &text : {QByteArray(), QByteArray("orvela-session 2\nend\n"),
                                   QByteArray("time,byte_a\n"), QByteArray("orvela-session 1")}) {
        // parseSession must throw. If it returns, QFAIL reports the text that was let through and
        // leaves the test.
        try {
            parseSession(text, QStringLiteral("/tmp/x"));
            QFAIL(text.constData());
        } catch (const EAppError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Le fichier /tmp/x n'est pas une session enregistrée"));
        }
    }
}

// Follows one recording through its life: the header on disk while it runs, two readings with the
// position log on, then the stop. The file is checked against the bytes that should have gone out
// and against the log, which was written independently during the same readings.
void TestSession::recordedFromTheWindow()
{
    QVERIFY(m_window->start());
    const QString path = m_dir->filePath(QStringLiteral("essai.session"));
    QVERIFY(chooseRecordFile(path));
    QCOMPARE(m_window->action("actSessionRecord")->text(),
             QStringLiteral("Arrêter l'enregistrement de la session (essai.session)"));
    // The header is in the file at once.
    const TSession started = parseSession(fileBytes(path), path);
    // With the lines still closed no byte can have passed, so the file holds the settings and
    // nothing more. `ended` is false because the end line is written when the recording stops.
    QVERIFY(started.events.isEmpty());
    QVERIFY(!started.ended);
    QCOMPARE(started.settings.distanceMm, 3000);
    QVERIFY(!started.settings.calibration);
    QCOMPARE(started.settings.periodMs, 2000);

    const QString logPath = m_dir->filePath(QStringLiteral("positions.csv"));
    QVERIFY(m_window->chooseFromField("actPositionLog"));
    QVERIFY(answerFileDialog(QStringLiteral("PositionLogDialog"), logPath));
    QCoreApplication::processEvents();
    QVERIFY(m_window->openLinkAndSweep());
    QVERIFY(m_window->readOnce());
    // With B silent, the second reading can end only at its deadline, which is shortened to 300 ms
    // to keep the test quick. The session must then hold a timeout, and the log a row with no
    // reply time for B.
    m_beacons->b().setFault(beacons::Fault::NoAnswer);
    m_window->form()->setReadingDeadlineMs(300);
    QVERIFY(m_window->readOnce());
    // Choosing the action during a recording stops it, so there is no dialog to answer this time.
    QVERIFY(m_window->chooseFromField("actSessionRecord"));
    QCOMPARE(m_window->action("actSessionRecord")->text(), StartRecordText);

    const TSession session = parseSession(fileBytes(path), path);
    QVERIFY(session.problems.isEmpty());
    QVERIFY(session.ended);
    // Commands and requests, each byte with its line, in the order they went.
    QStringList sent;
    // Keeps the bytes sent and drops the replies, whose values depend on where the beacons were in
    // their sweep. The bytes are given in lower-case hexadecimal, two characters wide.
    for (const TSessionEvent &event : session.events) {
        if (event.kind == TSessionEvent::Kind::Byte && event.sent)
            sent << QStringLiteral("%1 %2").arg(QLatin1Char(event.line)).arg(event.byte, 2, 16);
    }
    // Opening and sweeping give five 0x55 to A, five to B, then one command to each line. The two
    // readings add a 0x3F to each line apiece, which makes 16 bytes.
    QCOMPARE(sent, (QStringList{"A 55", "A 55", "A 55", "A 55", "A 55", "B 55", "B 55", "B 55",
                                "B 55", "B 55", "A 3e", "B 3c", "A 3f", "B 3f", "A 3f", "B 3f"}));
    // Times never go back; the second reading ended at its deadline.
    for (qsizetype i = 1; i < session.events.size(); ++i)
        QVERIFY(session.events[i].tenths >= session.events[i - 1].tenths);
    // The recording was stopped straight after the reading that timed out. Stopping adds the end
    // line but no event, so the timeout stays last.
    QCOMPARE(session.events.last().kind, TSessionEvent::Kind::Timeout);

    // The log's reply times are the differences of the session's times.
    QStringList replyTimes;
    // Works the reply times out again from the raw events. Each line remembers its latest request
    // and whether its end marker has been seen since, so of several 0xFF only the first counts. A
    // request at 0 and an end marker at 21 tenths give "A 2.1".
    qint64 requestA = 0;
    qint64 requestB = 0;
    bool endA = false;
    bool endB = false;
    for (const TSessionEvent &event : session.events) {
        if (event.kind != TSessionEvent::Kind::Byte)
            continue;
        // References pick the state of the event's own line, because the two beacons' bytes are
        // interleaved and must not end one another's wait.
        qint64 &request = event.line == 'A' ? requestA : requestB;
        bool &end = event.line == 'A' ? endA : endB;
        if (event.sent && event.byte == 0x3F) {
            request = event.tenths;
            end = false;
        } else if (!event.sent && event.byte == 0xFF && !end) {
            end = true;
            replyTimes << QStringLiteral("%1 %2")
                              .arg(QLatin1Char(event.line))
                              .arg(double(event.tenths - request) / 10.0, 0, 'f', 1);
        }
    }
    QStringList logged;
    const QList<QByteArray> lines = fileBytes(logPath).split('\n');
    // The first line holds the column names. The empty piece after the final newline has too few
    // fields and is passed over below.
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() < 11)
            continue;
        // Columns 9 and 10 are A's and B's reply times, empty for a beacon that did not answer.
        // Both lists are ordered: this one by row with A before B, the other by the arrival of the
        // end markers.
        for (const auto &[letter, field] : {std::pair{'A', fields[9]}, std::pair{'B', fields[10]}})
            if (!field.isEmpty())
                logged << QStringLiteral("%1 %2").arg(QString(QLatin1Char(letter)), QString(field));
    }
    QCOMPARE(logged, replyTimes);
    // A and B in the first reading, A alone in the second. Without this count, two empty lists
    // would compare equal and pass.
    QCOMPARE(logged.size(), 3);
    QVERIFY(boxes->boxes().isEmpty());
}

// The system refuses the two paths for different reasons, and the user must be told which: a
// directory that does not exist, and a plain file standing where a directory should be.
void TestSession::recordingRefused_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing directory") << "missing/essai.session"
                                       << "Fichier introuvable";
    QTest::newRow("file used as a directory") << "plain/essai.session"
                                              << "Nom de fichier incorrect";
}

// A recording that cannot start must leave the window as it was: one box, the action back at its
// start wording, and readings that still work.
void TestSession::recordingRefused()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, reason);

    // Opening for writing is enough to create an empty file named "plain". The second row needs it
    // as the false directory; the first row ignores it.
    QFile plain(m_dir->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    const QString path = m_dir->filePath(relativePath);
    QVERIFY(m_window->start());
    QVERIFY(chooseRecordFile(path));
    // The box is awaited rather than checked at once, since it opens from the event loop after the
    // file dialog has closed.
    QTRY_COMPARE(boxes->boxes().size(), 1);
    const ModalCatcher::Box box = boxes->boxes().first();
    QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(
        box.text,
        QStringLiteral("Impossible d'ouvrir le fichier de la session %1 : %2.").arg(path, reason));
    QCOMPARE(m_window->action("actSessionRecord")->text(), StartRecordText);
    // Readings go on with no recording and no other box.
    QVERIFY(m_window->openLinkAndSweep());
    QVERIFY(m_window->readOnce());
    QCOMPARE(boxes->boxes().size(), 1);
}

// The disk fills up while the recording is already running. The recording has to stop and say so
// once, without disturbing the reading in progress or those that follow.
void TestSession::recordingOnAFullDisk()
{
    QVERIFY(m_window->start());
    const QString path = m_dir->filePath(QStringLiteral("plein.session"));
    QVERIFY(chooseRecordFile(path));
    QVERIFY(m_window->openLinkAndSweep());
    // Called after the recording has begun and the lines are open, so the signature, the settings
    // and the first commands are already in the file. That is why parseSession can still read it
    // below.
    QVERIFY(fillDiskUnderItsOwner(path));

    // The first byte that cannot be written stops the recording; its box
    // comes once the reading is over, and the reading itself goes on.
    QVERIFY(m_window->readOnce());
    QTRY_COMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().first().text,
             QStringLiteral("Impossible d'écrire le fichier de la session %1 : Disque plein.")
                 .arg(path));
    QCOMPARE(m_window->action("actSessionRecord")->text(), StartRecordText);
    // The target is shown, so the reading during which the write failed still gave its position.
    QVERIFY(m_window->child(QStringLiteral("shTarget"))->isVisible());
    // What the file holds says it was cut short.
    const TSession session = parseSession(fileBytes(path), path);
    // With no end line the reader sees a recording that was cut short, and what came before the
    // failure can still be read.
    QVERIFY(!session.ended);
    QVERIFY(m_window->readOnce());
    QCOMPARE(boxes->boxes().size(), 1);
}

// The counterpart of chooseRecordFile for the position log, with the same condition: the log must
// be off, because choosing its action while it is on turns it off and shows no dialog.
bool TestSession::chooseLogFile(const QString &path)
{
    if (!m_window->chooseFromField("actPositionLog") ||
        !answerFileDialog(QStringLiteral("PositionLogDialog"), path))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// The recording and the log are both started before the lines open, so the session also holds the
// commands sent on opening. On success it leaves both stopped, the lines closed and B answering
// again. It returns false at the first step that fails and undoes nothing, leaving that to
// cleanup.
bool TestSession::recordReadings(int readings, const QString &sessionPath, const QString &logPath)
{
    m_beacons->setNoise(1, 20261216);
    m_beacons->setTarget({0.3, 0.6});
    if (!chooseRecordFile(sessionPath) || !chooseLogFile(logPath) || !m_window->openLinkAndSweep())
        return false;
    // No playback while the lines are open.
    if (m_window->action("actSessionReplay")->isEnabled())
        return false;
    // The last reading waits for a B that never answers; 300 ms keeps that wait short.
    m_window->form()->setReadingDeadlineMs(300);
    for (int i = 0; i < readings; ++i) {
        // Silencing B just before the last reading gives the session a timeout at a known place,
        // whatever the number of readings. With one reading, that one is the incomplete one.
        if (i == readings - 1)
            m_beacons->b().setFault(beacons::Fault::NoAnswer);
        if (!m_window->readOnce())
            return false;
    }
    m_beacons->b().setFault(beacons::Fault::None);
    // Both stopped, and the lines closed.
    if (!m_window->chooseFromField("actSessionRecord") ||
        !m_window->chooseFromField("actPositionLog"))
        return false;
    auto *actives = m_window->child<QCheckBox>(QStringLiteral("chkComOpened"));
    // The click lands 8 pixels from the left edge, on the box itself. The widget's centre, where
    // mouseClick goes by default, may lie beyond the box and its text, and a check box ignores
    // clicks there.
    QTest::mouseClick(actives, Qt::LeftButton, {}, QPoint(8, actives->height() / 2));
    // Playback must be available again now that the lines are closed, since the tests go straight
    // on to replay the file.
    return !m_window->form()->LinkActive() && m_window->action("actSessionReplay")->isEnabled();
}

// The log is opened before the session is chosen, so the first played reading is in it. The log is
// still on when this returns: a caller that wants to replay again must choose "actPositionLog"
// first to turn it off, as eachOpeningAndEachPlayingItsOwnClock does.
bool TestSession::replay(const QString &sessionPath, const QString &logPath)
{
    if (!chooseLogFile(logPath) || !m_window->chooseFromField("actSessionReplay") ||
        !answerFileDialog(QStringLiteral("SessionReplayDialog"), sessionPath))
        return false;
    // The bar comes with the playback, and goes with it.
    if (!QTest::qWaitFor([this] {
            return m_window->form()->findChild<QWidget *>(QStringLiteral("SessionBar")) != nullptr;
        }))
        return false;
    // Entry 2 of the list is the fastest speed, which passes over the recorded gaps instead of
    // waiting them out.
    m_window->child<QComboBox>(QStringLiteral("SessionSpeed"))->setCurrentIndex(2);
    // The action is disabled for as long as a session plays, so its return marks the end. A minute
    // is allowed for the playing. The bar may go slightly later than the action returns, hence a
    // second wait.
    return QTest::qWaitFor([this] { return m_window->action("actSessionReplay")->isEnabled(); },
                           60000) &&
           QTest::qWaitFor([this] {
               return m_window->form()->findChild<QWidget *>(QStringLiteral("SessionBar")) ==
                      nullptr;
           });
}

// The lines of a position log without their first column, the wall clock.
static QStringList withoutWallClock(const QByteArray &log)
{
    // The comma is kept, so "T,12,34" becomes ",12,34" and splitting it again leaves the column
    // numbers unchanged, with column 0 empty. The empty piece after the final newline stays in the
    // list and counts as an entry.
    QStringList lines;
    for (const QByteArray &line : log.split('\n'))
        lines << QString::fromUtf8(line.mid(line.indexOf(',')));
    return lines;
}

// Records eight readings, plays them back through the same window under the same settings, and
// expects the two logs to agree in all but the wall clock.
void TestSession::replayLogsWhatTheRecordingLogged()
{
    QVERIFY(m_window->start());
    const QString session = m_dir->filePath(QStringLiteral("essai.session"));
    const QString recorded = m_dir->filePath(QStringLiteral("enregistre.csv"));
    const QString replayed = m_dir->filePath(QStringLiteral("rejoue.csv"));
    QVERIFY(recordReadings(8, session, recorded));

    QVERIFY(replay(session, replayed));
    // Every reading again, with the same angles, position and reply times.
    const QStringList expected = withoutWallClock(fileBytes(recorded));
    // The column names, eight readings and the empty piece after the last newline make ten. The
    // eighth reading is therefore entry 8, and its closing comma means an empty last column, B's
    // reply time.
    QCOMPARE(expected.size(), 10);
    QCOMPARE(withoutWallClock(fileBytes(replayed)), expected);
    // The last reading's B never answered.
    QVERIFY(expected[8].endsWith(QLatin1Char(',')));
    QVERIFY(boxes->boxes().isEmpty());
}

// Played bytes go through the calibration now in force, not the one the session was recorded
// under: the angle bytes and reply times must match the recording, while the millimetres must
// follow the new poses.
void TestSession::replayUnderACalibrationMadeAfterwards()
{
    QVERIFY(m_window->start());
    const QString session = m_dir->filePath(QStringLiteral("essai.session"));
    const QString recorded = m_dir->filePath(QStringLiteral("enregistre.csv"));
    const QString replayed = m_dir->filePath(QStringLiteral("rejoue.csv"));
    QVERIFY(recordReadings(4, session, recorded));
    // A line the player cannot read is skipped, and said once at the end.
    {
        QFile file(session);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        const qsizetype at = text.indexOf("\nperiod-ms");
        text.insert(at + 1, "33,0 A rx 64\n");
        // The text is written over from the beginning. It is longer than the old one, so nothing
        // of the old contents is left behind it.
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(text), text.size());
    }

    // Calibrated since: the beacons stand elsewhere and read otherwise.
    const TTablePoses poses{{-40.0, -35.0, 2.0}, {3050.0, -20.0, -3.0}};
    // The window is closed first so that the next start reads the new settings. Their values are
    // the same as in `poses`, which the expected positions below are computed from.
    m_window->close();
    QVERIFY(m_window->writeSettings("[Etalonnage]\nPoints=5\nBeaconAX=-40\nBeaconAY=-35\n"
                                    "BeaconAOffset=2\nBeaconBX=3050\nBeaconBY=-20\n"
                                    "BeaconBOffset=-3\nResidual=0.1\n"));
    QVERIFY(m_window->start());
    QVERIFY(replay(session, replayed));

    QTRY_COMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().first().text, QStringLiteral("Ligne 5 illisible : 33,0 A rx 64."));
    const QStringList before = withoutWallClock(fileBytes(recorded));
    const QStringList after = withoutWallClock(fileBytes(replayed));
    QCOMPARE(after.size(), before.size());
    int moved = 0;
    // Leaves out the column names at 0 and the empty piece at the end, so with four readings i
    // runs from 1 to 4.
    for (qsizetype i = 1; i + 1 < before.size(); ++i) {
        const QStringList was = before[i].split(QLatin1Char(','));
        const QStringList is = after[i].split(QLatin1Char(','));
        // The angle bytes and reply times are the recorded ones.
        QCOMPARE(is.mid(1, 4), was.mid(1, 4));
        QCOMPARE(is.mid(9), was.mid(9));
        // The last reading has no angle from B and hence no position to compute. Its other columns
        // have already been compared.
        if (was[1].isEmpty() || was[2].isEmpty())
            continue;
        // The expected position is computed from the recorded angle bytes and the new poses, then
        // written with one decimal as in columns 7 and 8 of the log.
        const std::optional<QPointF> mm = positionOnTable(was[1].toInt(), was[2].toInt(), poses);
        QVERIFY(mm);
        QCOMPARE(is[7], QString::number(mm->x(), 'f', 1));
        QCOMPARE(is[8], QString::number(mm->y(), 'f', 1));
        moved += is[7] != was[7] ? 1 : 0;
    }
    // Four readings less the incomplete one. Each of the three must have a different x, which
    // shows that the new calibration really changed the result.
    QCOMPARE(moved, 3);
}

// Plays at the recorded pace so that there is time to pause, then goes one reading further and
// stops. The log's line count shows how many readings were really played, independently of what
// the bar says.
void TestSession::pauseStepAndStop()
{
    QVERIFY(m_window->start());
    const QString session = m_dir->filePath(QStringLiteral("essai.session"));
    const QString recorded = m_dir->filePath(QStringLiteral("enregistre.csv"));
    const QString replayed = m_dir->filePath(QStringLiteral("rejoue.csv"));
    QVERIFY(recordReadings(6, session, recorded));

    QVERIFY(chooseLogFile(replayed));
    QVERIFY(m_window->chooseFromField("actSessionReplay"));
    QVERIFY(answerFileDialog(QStringLiteral("SessionReplayDialog"), session));
    QTRY_VERIFY(m_window->form()->findChild<QWidget *>(QStringLiteral("SessionBar")));
    auto *progress = m_window->child<QLabel>(QStringLiteral("SessionProgress"));
    // Played at the recorded pace, paused wherever it stands.
    QTest::mouseClick(m_window->child<QWidget>(QStringLiteral("SessionPause")), Qt::LeftButton);
    QTRY_VERIFY(progress->text().startsWith(QStringLiteral("Session en pause : lecture ")));
    // The reading's number is the last word of "Session en pause : lecture 2". The pause can fall
    // at different readings from one run to the next, so the checks below count from this number.
    const int pausedAt = progress->text().section(QLatin1Char(' '), -1).toInt();
    QVERIFY(!m_window->action("actSessionReplay")->isEnabled());

    // One reading more, then paused again.
    QTest::mouseClick(m_window->child<QWidget>(QStringLiteral("SessionStep")), Qt::LeftButton);
    QTRY_COMPARE(progress->text(),
                 QStringLiteral("Session en pause : lecture %1").arg(pausedAt + 1));
    // One line of column names, the readings up to the pause and the one stepped through: paused
    // at 2, the log has 4 lines. The same count after the stop shows that stopping plays nothing
    // more.
    QCOMPARE(fileBytes(replayed).count('\n'), 1 + pausedAt + 1);

    QTest::mouseClick(m_window->child<QWidget>(QStringLiteral("SessionStop")), Qt::LeftButton);
    QTRY_VERIFY(!m_window->form()->findChild<QWidget *>(QStringLiteral("SessionBar")));
    QVERIFY(m_window->action("actSessionReplay")->isEnabled());
    QCOMPARE(fileBytes(replayed).count('\n'), 1 + pausedAt + 1);
    QVERIFY(boxes->boxes().isEmpty());
}

// Drives the player directly, with no window, to check the times a reading carries. Even at the
// fastest speed they must be the recorded ones, not those of the playing.
void TestSession::playedReadingKeepsItsRecordedTimes()
{
    // A traffic log that drops what it is given, since the traffic is of no interest here. It is
    // declared before the player and so outlives it.
    struct QuietLog : TTrafficLog
    {
        void addLine(const QString &, const QVariantList &) override {}
    } log;
    TSessionPlayer player(
        parseSession(Header + readingAt(1000) + readingAt(3000) + "end\n", QStringLiteral("s")),
        log);
    player.setSpeed(TSessionPlayer::Speed::Fastest);
    QList<qint64> started;
    QList<qint64> ended;
    // The player calls this when a recorded reading is due, and the callback carries the reading
    // out through the player's own reader. A reading that gives no result adds nothing to the
    // lists, which then fail the comparison below.
    player.setReadingDue([&] {
        if (const std::optional<TReading> reading = player.reader().read()) {
            started << reading->startedTenths;
            ended << reading->endedTenths;
        }
        return true;
    });
    player.start();
    QTRY_VERIFY(player.isFinished());
    // Each reading starts at its recorded request and ends at its last end
    // marker, as it did live: what a reply time counts from.
    QCOMPARE(started, (QList<qint64>{10000, 30000}));
    QCOMPARE(ended, (QList<qint64>{10023, 30023}));
}

// Readings are comparable in time only when they share a clock, so each opening of the lines and
// each playing needs a clock of its own, even when the same file is played twice.
void TestSession::eachOpeningAndEachPlayingItsOwnClock()
{
    QVERIFY(m_window->start());
    // The spy is set up after start(), once the window has its tracking stage, and before the
    // first reading, so its list holds all the readings of the test in order.
    QSignalSpy tracked(m_window->form()->findChild<TTrackingStage *>(), &TTrackingStage::tracked);
    const QString session = m_dir->filePath(QStringLiteral("essai.session"));
    QVERIFY(recordReadings(2, session, m_dir->filePath(QStringLiteral("enregistre.csv"))));
    QVERIFY(replay(session, m_dir->filePath(QStringLiteral("rejoue.csv"))));
    // Turns off the log that the first replay left on, so that the second can choose another file.
    QVERIFY(m_window->chooseFromField("actPositionLog"));
    QVERIFY(replay(session, m_dir->filePath(QStringLiteral("rejoue-encore.csv"))));
    // The beacons sweep on from the first opening.
    auto *actives = m_window->child<QCheckBox>(QStringLiteral("chkComOpened"));
    QTest::mouseClick(actives, Qt::LeftButton, {}, QPoint(8, actives->height() / 2));
    QVERIFY(m_window->form()->LinkActive());
    QVERIFY(m_window->readOnce());

    QList<TReadingClock> clocks;
    for (const QList<QVariant> &arguments : std::as_const(tracked))
        clocks << arguments.first().value<TTrackedReading>().placed.reading.clock;
    // Two live readings while recording, two in each of the two playings and one live at the end.
    // The reading with B silent is counted too, since the stage reports it like the others.
    QCOMPARE(clocks.size(), 7);
    // Maps each reading to its run, and kindOf maps each run to its kind: reading 4 belongs to run
    // 2, a playing, and reading 6 to run 3, which is live.
    const QList<int> runOf{0, 0, 1, 1, 2, 2, 3};
    const QList<TReadingClock::Kind> kindOf{TReadingClock::Kind::Live, TReadingClock::Kind::Session,
                                            TReadingClock::Kind::Session,
                                            TReadingClock::Kind::Live};
    const qint64 startMs =
        parseSession(fileBytes(session), session).settings.start.toMSecsSinceEpoch();
    for (qsizetype i = 0; i < clocks.size(); ++i) {
        const TReadingClock &clock = clocks[i];
        const TReadingClock::Kind kind = kindOf[runOf[i]];
        QVERIFY(clock.id != 0);
        QCOMPARE(clock.kind, kind);
        // A played clock starts when the recording did; a live one is
        // carried back from the wall clock now.
        QCOMPARE(clock.originMs, kind == TReadingClock::Kind::Session
                                     ? std::optional<qint64>(startMs)
                                     : std::nullopt);
        QCOMPARE(tracked[i].first().value<TTrackedReading>().placed.reading.played,
                 kind == TReadingClock::Kind::Session);
        // One clock for a run, a new one for each opening and each playing.
        for (qsizetype j = 0; j < i; ++j)
            QCOMPARE(clock.id == clocks[j].id, runOf[i] == runOf[j]);
    }
}

// A quoted line is limited to 100 UTF-16 units, followed by an ellipsis when something was cut.
// Exactly 100 stays whole. In the last row the hundredth unit would be the first half of a
// surrogate pair, so the cut falls back to 99.
void TestSession::quotedUnreadableLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("quoted");

    const QString cut = QString(QChar(0x2026));
    QTest::newRow("short, whole") << QByteArray("hello") << "hello";
    QTest::newRow("a hundred characters, whole")
        << QByteArray(100, 'x') << QString(100, QLatin1Char('x'));
    QTest::newRow("a megabyte, cut")
        << QByteArray(1024 * 1024, 'x') << QString(100, QLatin1Char('x')) + cut;
    QTest::newRow("two-byte characters, cut between characters")
        << QString(200000, QChar(0xE9)).toUtf8() << QString(100, QChar(0xE9)) + cut;
    // 99 letters and then a character outside the BMP, two UTF-16 units.
    QTest::newRow("no half surrogate pair")
        << QByteArray(99, 'x') + QString::fromUcs4(U"\U0001F600\U0001F600").toUtf8()
        << QString(99, QLatin1Char('x')) + cut;
}

void TestSession::quotedUnreadableLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, quoted);

    const TSession session = parseSession(Header + line + "\nend\n", QStringLiteral("s"));
    QCOMPARE(session.problems.size(), 1);
    QCOMPARE(session.problems.first().text, quoted);
    QCOMPARE(session.problems.first().lineNumber, 6);
}

void TestSession::smallFileUnderATightAddressSpace()
{
    // A session of 100 kB read where the address space has 32 MB to spare:
    // reading takes the file's size, never room for the biggest session.
    QByteArray text = Header;
    // Adds a reading every 100 ms of session time until the text reaches about 100 kB, so the
    // times keep rising as in a real recording.
    for (int at = 0; text.size() < 100 * 1000; at += 100)
        text += readingAt(at);
    text += "end\n";
    const QString path = m_dir->filePath(QStringLiteral("petite.session"));
    QVERIFY(writeFile(path, text));

    // The limit is set in a child process because it could not be raised again afterwards and
    // would starve the tests that follow.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The exit code tells the parent what went wrong: 1 when the size could not be read or the
        // limit not set, 2 when the session came out incomplete, 3 when an exception was thrown,
        // such as a failed allocation. The child leaves through _exit, which runs no destructors
        // or exit handlers on its copies of the parent's window and beacons.
        int failed = 1;
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (statm.open(QIODevice::ReadOnly)) {
            // The first number in statm is the process's total size in pages; multiplied by the
            // page size it gives bytes. The limit is then set 32 MB above what is already in use.
            const rlim_t used =
                statm.readAll().split(' ').first().toULongLong() * rlim_t(::sysconf(_SC_PAGESIZE));
            const rlimit limit{used + 32 * 1024 * 1024, used + 32 * 1024 * 1024};
            try {
                if (::setrlimit(RLIMIT_AS, &limit) == 0) {
                    const TSession session = parseSession(readSessionFile(path), path);
                    failed = session.ended && session.problems.isEmpty() ? 0 : 2;
                }
            } catch (...) {
                failed = 3;
            }
        }
        ::_exit(failed);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // False when a signal killed the child, in which case there is no exit code to look at.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

// Closing the window during a recording must finish the file as stopping it would, with its end
// line. The file is read as soon as close() returns, without another turn of the event loop.
void TestSession::closingEndsTheRecording()
{
    QVERIFY(m_window->start());
    const QString path = m_dir->filePath(QStringLiteral("essai.session"));
    QVERIFY(chooseRecordFile(path));
    QVERIFY(m_window->openLinkAndSweep());
    QVERIFY(m_window->readOnce());

    QVERIFY(m_window->form()->close());
    const TSession session = parseSession(fileBytes(path), path);
    QVERIFY(session.ended);
    QVERIFY(session.problems.isEmpty());
    QVERIFY(boxes->boxes().isEmpty());
}

// Both the recording and the log must be on when this is called, since choosing either action
// while it is off would open a file dialog instead. Once the lines are closed a session can be
// replayed.
bool TestSession::finishRecording()
{
    if (!m_window->chooseFromField("actSessionRecord") ||
        !m_window->chooseFromField("actPositionLog"))
        return false;
    auto *actives = m_window->child<QCheckBox>(QStringLiteral("chkComOpened"));
    QTest::mouseClick(actives, Qt::LeftButton, {}, QPoint(8, actives->height() / 2));
    return !m_window->form()->LinkActive();
}

// Leaves the session playing at its recorded pace. The wait is needed because the file is read in
// a thread and the bar appears once that is done; false also covers a session that never got that
// far.
bool TestSession::startReplay(const QString &sessionPath)
{
    return m_window->chooseFromField("actSessionReplay") &&
           answerFileDialog(QStringLiteral("SessionReplayDialog"), sessionPath) &&
           QTest::qWaitFor([this] { return sessionBar() != nullptr; });
}

QWidget *TestSession::sessionBar() const
{
    return m_window->form()->findChild<QWidget *>(QStringLiteral("SessionBar"));
}

// The pause is clicked from the signal that announces the reading, so the reading is held before
// it can finish. `during` is posted instead of called, to run from the event loop that the reading
// itself is waiting in. The speed is changed last, once the connection is in place, or the reading
// could begin unnoticed. A failed check in here returns from this helper, not from the test that
// called it.
void TestSession::pauseInNextReading(std::function<void()> during)
{
    auto *player = m_window->form()->findChild<TSessionPlayer *>(QStringLiteral("SessionPlayer"));
    QVERIFY(player);
    auto *pause = m_window->child<QToolButton>(QStringLiteral("SessionPause"));
    connect(
        &player->reader(), &TPositionReader::readingStarted, this,
        [pause, during] {
            QTest::mouseClick(pause, Qt::LeftButton);
            QTimer::singleShot(0, during);
        },
        Qt::SingleShotConnection);
    m_window->child<QComboBox>(QStringLiteral("SessionSpeed"))->setCurrentIndex(2);
}

void TestSession::replayMatchesALiveCommandDuringAReading_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("command");

    QTest::newRow("initialisation during a single reading") << "RzButton4"
                                                            << "RzButton1";
    QTest::newRow("stop sweeping during automatic reading") << "RzButton5"
                                                            << "RzButton3";
}

// A command sent while a reading waits for its replies is recorded between the request and the
// replies. The playback must put it back at the same place, so that the log and the console's
// traffic come out as they did live.
void TestSession::replayMatchesALiveCommandDuringAReading()
{
    QFETCH(QString, reading);
    QFETCH(QString, command);

    QVERIFY(m_window->start());
    const QString session = m_dir->filePath(QStringLiteral("essai.session"));
    const QString recorded = m_dir->filePath(QStringLiteral("enregistre.csv"));
    const QString replayed = m_dir->filePath(QStringLiteral("rejoue.csv"));
    auto *console = m_window->child<TqvConsole>(QStringLiteral("qvConsole"));
    m_beacons->setNoise(1, 20261217);
    m_beacons->setTarget({0.4, 0.7});
    // The console keeps its earlier lines, so its length is noted here and again before the
    // replay, and each part is cut out from its own mark.
    const qsizetype liveFrom = console->lines().size();
    QVERIFY(chooseRecordFile(session));
    QVERIFY(chooseLogFile(recorded));
    QVERIFY(m_window->openLinkAndSweep());
    QVERIFY(m_window->readOnce());

    // The replies take long enough for the command to go out before them.
    m_beacons->setReplyDelay(400);
    auto *reader = m_window->form()->findChild<TPositionReader *>();
    QVERIFY(reader);
    auto *commandButton = m_window->child<QWidget>(command);
    // The click is posted, not made inside the signal, so it comes once the reading is waiting in
    // its event loop. The connection serves once, so in automatic reading later readings do not
    // send the command again.
    connect(
        reader, &TPositionReader::readingStarted, this,
        [commandButton] {
            QTimer::singleShot(
                0, [commandButton] { QTest::mouseClick(commandButton, Qt::LeftButton); });
        },
        Qt::SingleShotConnection);
    QVERIFY(m_window->press(reading));
    QTRY_VERIFY(!m_window->form()->reading());
    QVERIFY(finishRecording());
    const QStringList live = console->lines().mid(liveFrom);

    const qsizetype replayFrom = console->lines().size();
    QVERIFY(replay(session, replayed));
    const QStringList expected = withoutWallClock(fileBytes(recorded));
    QCOMPARE(withoutWallClock(fileBytes(replayed)), expected);
    // The column names, at least one reading and the empty piece at the end. Two logs without a
    // reading would otherwise agree and prove nothing.
    QVERIFY(expected.size() >= 3);
    // The traffic as the console showed it live, line for line.
    const QStringList played = console->lines().mid(replayFrom);
    // Keeps the bytes sent and received and the timeouts. Other messages on the console may
    // rightly differ between live use and playback.
    const auto traffic = [](const QStringList &lines) {
        QStringList kept;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("[Tx")) || line.startsWith(QLatin1String("[Rx")) ||
                line.contains(QLatin1String("timeout")))
                kept << line;
        }
        return kept;
    };
    QCOMPARE(traffic(played), traffic(live));
    // Checks that the live side shows the command's text. 0x55 is the letter U in ASCII, so the
    // five bytes of an initialisation appear as "UUUUU".
    QVERIFY(traffic(live).contains(command == QLatin1String("RzButton1")
                                       ? QStringLiteral("[TxB] UUUUU")
                                       : QStringLiteral("[TxB] !")));
    QVERIFY(boxes->boxes().isEmpty());
}

// The speed is changed in the middle of a ten-minute gap. The wait under way must be cut short, as
// a speed applied from the next gap on would leave the bar there well past the test's patience.
void TestSession::speedAppliesToTheGapInProgress()
{
    QVERIFY(m_window->start());
    const QString session = m_dir->filePath(QStringLiteral("attente.session"));
    const QString replayed = m_dir->filePath(QStringLiteral("rejoue.csv"));
    QVERIFY(writeFile(session, Header + readingAt(0) + readingAt(600000) + "end\n"));
    QVERIFY(chooseLogFile(replayed));
    QVERIFY(startReplay(session));
    // A guarded pointer, because the label goes with the bar when the playback ends.
    QPointer<QLabel> progress = m_window->child<QLabel>(QStringLiteral("SessionProgress"));
    // At the recorded pace, the second reading is ten minutes away.
    QTRY_COMPARE(progress->text(), QStringLiteral("Session : lecture 1"));

    m_window->child<QComboBox>(QStringLiteral("SessionSpeed"))->setCurrentIndex(2);
    QTRY_VERIFY(!sessionBar());
    // The column names and both readings: hurrying through the gap must not drop the reading
    // behind it.
    QCOMPARE(fileBytes(replayed).count('\n'), 1 + 2);
    QVERIFY(boxes->boxes().isEmpty());
}

// The bar tells the conditions of the recording, taken from the file's header and not from the
// window's own settings, which are the same for both rows.
void TestSession::barShowsTheRecordedSettings_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("shown");

    QTest::newRow("nominal") << Header
                             << QStringLiteral("Enregistrée avec 3000 mm entre les balises, non "
                                               "étalonnée, lecture toutes les 2000 ms");
    QTest::newRow("calibrated")
        << QByteArray("orvela-session 1\nstart 2026-12-16T18:40:00.123\ndistance-mm 2750\n"
                      "calibration -41.25 -38 2.42 3040.5 -0.1 -3\nperiod-ms 50\n")
        << QStringLiteral(
               "Enregistrée avec 2750 mm entre les balises, étalonnée, lecture toutes les 50 ms");
}

// The session waits for a reading ten minutes away, so the bar stands still at reading 0 while its
// labels are read. It is then stopped by hand instead of being waited out.
void TestSession::barShowsTheRecordedSettings()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, shown);

    QVERIFY(m_window->start());
    const QString session = m_dir->filePath(QStringLiteral("reglages.session"));
    QVERIFY(writeFile(session, header + TenMinutesAhead));
    QVERIFY(startReplay(session));
    QCOMPARE(m_window->child<QLabel>(QStringLiteral("SessionProgress"))->text(),
             QStringLiteral("Session : lecture 0"));
    QCOMPARE(m_window->child<QLabel>(QStringLiteral("SessionSettings"))->text(), shown);
    QTest::mouseClick(m_window->child<QWidget>(QStringLiteral("SessionStop")), Qt::LeftButton);
    QTRY_VERIFY(!sessionBar());
}

// Checks contrast twice: in the colours the palette promises and in the pixels really drawn. The
// second catches text that is missing or painted in another colour than the palette says.
void TestSession::barIsReadable()
{
    QVERIFY(m_window->start());
    const QString session = m_dir->filePath(QStringLiteral("lisible.session"));
    QVERIFY(writeFile(session, Header + TenMinutesAhead));
    QVERIFY(startReplay(session));
    QWidget *bar = sessionBar();
    auto *progress = m_window->child<QLabel>(QStringLiteral("SessionProgress"));
    const QImage image = bar->grab().toImage();
    QVERIFY(image.save(QStringLiteral("/tmp/orvela-session-bar.png")));

    // The label's text stands out from the bar it is drawn on.
    const QColor background = bar->palette().color(QPalette::Window);
    QVERIFY(colourDistance(progress->palette().color(QPalette::WindowText), background) >= 128);
    // The grabbed image is in device pixels while widgets measure in logical ones. At a ratio of
    // 2, the label's point (10, 5) is read at (20, 10).
    const qreal scale = image.devicePixelRatio();
    const QRect label = QRect(progress->mapTo(bar, QPoint(0, 0)), progress->size());
    // Keeps the pixel that differs most from the background. An empty label would leave it at 0,
    // and 128 asks for about half of the 0 to 255 range.
    int farthest = 0;
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x)
            farthest = std::max(farthest,
                                colourDistance(image.pixelColor(QPoint(x, y) * scale), background));
    }
    QVERIFY(farthest >= 128);
    QTest::mouseClick(m_window->child<QWidget>(QStringLiteral("SessionStop")), Qt::LeftButton);
    QTRY_VERIFY(!sessionBar());
}

// Brings up all four things that share the field's bottom-left corner at once, the session bar
// included, and checks that each is visible, inside the field and clear of the others.
void TestSession::cornerBoxesEachInTheirPlace()
{
    // The tracker's count of refused angles, the survey's scale and the
    // precision map's legend, all in the field's bottom-left corner.
    QVERIFY(m_window->writeSettings("[Suivi]\nOn=1\n"));
    QVERIFY(m_window->start());
    QVERIFY(m_window->chooseFromField("actPrecisionMap"));
    QVERIFY(m_window->chooseFromField("actSurvey"));
    auto *survey = m_window->form()->findChild<QWidget *>(QStringLiteral("SurveyPanel"));
    QVERIFY(survey);
    // The grid needs a depth and a margin before its button is pressed; the survey's scale comes
    // with it.
    survey->findChild<QSpinBox *>(QStringLiteral("spDepth"))->setValue(2000);
    survey->findChild<QSpinBox *>(QStringLiteral("spMargin"))->setValue(500);
    QTest::mouseClick(survey->findChild<QAbstractButton *>(QStringLiteral("btnGrid")),
                      Qt::LeftButton);
    const QString session = m_dir->filePath(QStringLiteral("coin.session"));
    QVERIFY(writeFile(session, Header + TenMinutesAhead));
    QVERIFY(startReplay(session));

    QWidget *terrain = m_window->terrain();
    const QStringList names{QStringLiteral("TrackCornerText"), QStringLiteral("SurveyLegend"),
                            QStringLiteral("PrecisionMapLegend"), QStringLiteral("SessionBar")};
    QList<QWidget *> parts;
    for (const QString &name : names) {
        auto *part = terrain->findChild<QWidget *>(name);
        QVERIFY2(part && part->isVisible(), qPrintable(name));
        // geometry() is in the parent's coordinates, so this compares like with like as long as
        // the boxes are direct children of the field. The same holds for the overlap checks below.
        QVERIFY2(terrain->rect().contains(part->geometry()), qPrintable(name));
        parts << part;
    }
    const QImage picture = terrain->grab().toImage();
    QVERIFY(picture.save(QStringLiteral("/tmp/orvela-field-corner.png")));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        for (qsizetype j = i + 1; j < parts.size(); ++j)
            QVERIFY2(!parts[i]->geometry().intersects(parts[j]->geometry()),
                     qPrintable(names[i] + QStringLiteral(" over ") + names[j]));
    }

    // Once the session ends, the boxes come down to the field's edge.
    const int aboveTheBar = parts[0]->y();
    QTest::mouseClick(m_window->child<QWidget>(QStringLiteral("SessionStop")), Qt::LeftButton);
    QTRY_VERIFY(!sessionBar());
    QVERIFY(parts[0]->y() > aboveTheBar);
    QVERIFY(!parts[0]->geometry().intersects(parts[1]->geometry()));
}

void TestSession::replayBoxes_data()
{
    QTest::addColumn<QByteArray>("text");
    // The file's size when it is to be grown, sparse, past its text.
    QTest::addColumn<qint64>("size");
    // %1: the file.
    QTest::addColumn<QString>("box");

    // The long line is cut to 100 characters and an ellipsis in the box. %1 and %2 are filled in
    // here, so no marker is left for the file's name.
    QTest::newRow("a line of a megabyte")
        << Header + QByteArray(1024 * 1024, 'x') + "\nend\n"
        << qint64(0)
        << QStringLiteral("Ligne 6 illisible : %1%2.")
               .arg(QString(100, QLatin1Char('x')), QString(QChar(0x2026)));
    QByteArray many = Header;
    for (int i = 0; i < 200000; ++i)
        many += "?\n";
    QTest::newRow("unreadable lines by the thousand")
        << many + "end\n"
        << qint64(0) << QStringLiteral("Ligne 6 illisible : ?\n(200000 lignes illisibles en tout)");
    // One byte past the largest size allowed, the smallest file that has to be refused.
    QTest::newRow("larger than any session")
        << Header << qint64(MostSessionFileBytes + 1)
        << QStringLiteral("La session %1 est trop grande pour être rejouée : plus de 64 Mo.");
}

// However damaged the file, the user gets a single box and can choose another session afterwards.
void TestSession::replayBoxes()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, size);
    QFETCH(QString, box);

    QVERIFY(m_window->start());
    const QString session = m_dir->filePath(QStringLiteral("abimee.session"));
    QVERIFY(writeFile(session, text));
    // Growing the file by resizing leaves a hole instead of data, so the test does not write 64 MB
    // to disk.
    if (size > 0)
        QVERIFY(QFile::resize(session, size));
    QVERIFY(m_window->chooseFromField("actSessionReplay"));
    QVERIFY(answerFileDialog(QStringLiteral("SessionReplayDialog"), session));
    QTRY_COMPARE(boxes->boxes().size(), 1);
    // arg() is called only when a marker is there, because QString prints a warning when it finds
    // none to replace.
    QCOMPARE(boxes->boxes().first().text,
             box.contains(QLatin1String("%1")) ? box.arg(session) : box);
    QTRY_VERIFY(m_window->action("actSessionReplay")->isEnabled());
}

// A file's name may itself contain "%1" or "%2". If the message were filled in by several arg()
// calls in a row, a later one would replace the marker inside the name.
void TestSession::tooLargeNamesItsFileWhole_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("a %1 in the name") << "essai %1.session";
    QTest::newRow("a %2 in the name") << "100 %2.session";
}

void TestSession::tooLargeNamesItsFileWhole()
{
    QFETCH(QString, name);

    const QString session = m_dir->filePath(name);
    QVERIFY(writeFile(session, Header));
    QVERIFY(QFile::resize(session, MostSessionFileBytes + 1));
    try {
        readSessionFile(session);
        QFAIL("no error raised");
    } catch (const EAppError &e) {
        // The expected text is joined with + so that the name's own markers stay untouched here as
        // well. The message has no final full stop; the box adds it.
        QCOMPARE(e.message(),
                 QStringLiteral("La session ") + session +
                     QStringLiteral(" est trop grande pour être rejouée : plus de 64 Mo"));
    }
}

// Reading a large file must not freeze the window. The file stays below the 64 MB limit, so it is
// accepted, and is large enough for the reading to last many turns of the event loop.
void TestSession::bigFileKeepsTheWindowAnswering()
{
    QVERIFY(m_window->start());
    // About 24 MB: a first reply at once, then the rest ten minutes later.
    const QString session = m_dir->filePath(QStringLiteral("grande.session"));
    {
        QFile file(session);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray block;
        for (int i = 0; i < 100000; ++i)
            block += "6000000.0 A rx 64\n";
        // The block has 100000 lines of 18 bytes, and 14 of them make about 25 million bytes. The
        // inner scope closes the file, which flushes it before the window opens it.
        QVERIFY(file.write(Header + "0.0 A rx 64\n") > 0);
        for (int i = 0; i < 14; ++i)
            QVERIFY(file.write(block) == block.size());
        QVERIFY(file.write("end\n") == 4);
    }

    // The timer counts the event loop's turns while a thread of the window
    // reads the file: the window answers all along.
    int ticksWhileRead = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // A tick counts only while some thread owned by the window is running. Had the file been read
    // in the window's own thread, the timer could not fire during the reading and the count would
    // stay at 0.
    connect(&ticker, &QTimer::timeout, this, [this, &ticksWhileRead] {
        const QList<QThread *> threads = m_window->form()->findChildren<QThread *>();
        if (std::any_of(threads.begin(), threads.end(),
                        [](const QThread *thread) { return thread->isRunning(); }))
            ++ticksWhileRead;
    });
    ticker.start(1);
    QVERIFY(startReplay(session));
    ticker.stop();
    QVERIFY(ticksWhileRead > 0);

    QTest::mouseClick(m_window->child<QWidget>(QStringLiteral("SessionStop")), Qt::LeftButton);
    QTRY_VERIFY(!sessionBar());
    QVERIFY(boxes->boxes().isEmpty());
}

// The lines and a playback exclude one another both ways: opening the lines ends the session being
// played, and no session can be chosen until they are closed.
void TestSession::replayOffWhileTheLinesAreOpen()
{
    QVERIFY(m_window->start());
    const QString session = m_dir->filePath(QStringLiteral("ouverte.session"));
    QVERIFY(writeFile(session, Header + TenMinutesAhead));
    QVERIFY(startReplay(session));
    auto *actives = m_window->child<QCheckBox>(QStringLiteral("chkComOpened"));
    // "actives" checked in the middle of a played reading ends the playback.
    pauseInNextReading([actives] {
        QTest::mouseClick(actives, Qt::LeftButton, {}, QPoint(8, actives->height() / 2));
    });
    // The bar's disappearance also shows that the posted click has run. The link must by then be
    // active, as the click opens the lines and does not merely stop the playback.
    QTRY_VERIFY(!sessionBar());
    QVERIFY(m_window->form()->LinkActive());
    QAction *replay = m_window->action("actSessionReplay");
    QVERIFY(!replay->isEnabled());

    QTest::mouseClick(actives, Qt::LeftButton, {}, QPoint(8, actives->height() / 2));
    QVERIFY(!m_window->form()->LinkActive());
    QVERIFY(replay->isEnabled());
    QVERIFY(boxes->boxes().isEmpty());
}

void TestSession::closingStopsAPausedReading()
{
    QVERIFY(m_window->start());
    const QString session = m_dir->filePath(QStringLiteral("fermee.session"));
    QVERIFY(writeFile(session, Header + TenMinutesAhead));
    QVERIFY(startReplay(session));
    // Closed while the played reading waits, paused: the reading must end, or
    // the event loop never gets back to quit. Stopped by hand here if not, so
    // that the test goes on to say so.
    bool endedByClosing = false;
    // Kept in a variable because the form is used again inside the callback and after it has been
    // closed.
    TMainForm *form = m_window->form();
    // The callback writes to a local variable by reference, so the test must not return before it
    // has run; waiting for the bar to go sees to that.
    pauseInNextReading([this, form, &endedByClosing] {
        form->close();
        auto *player = form->findChild<TSessionPlayer *>(QStringLiteral("SessionPlayer"));
        // The player may already have been deleted by the closing or may still be there but
        // finished; both mean that the reading was let go.
        endedByClosing = !player || player->isFinished();
        if (!endedByClosing)
            QTest::mouseClick(m_window->child<QWidget>(QStringLiteral("SessionStop")),
                              Qt::LeftButton);
    });
    // The bar goes in both cases, through the closing or through the stop button, so this wait
    // does not tell them apart. endedByClosing does.
    QTRY_VERIFY(!sessionBar());
    QVERIFY(endedByClosing);
    QVERIFY(!form->isVisible());
}

// Supplies a main() that creates the QApplication the window tests need. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSession)
#include "tst_session.moc"
