// SPDX-License-Identifier: MIT
// A long automatic reading by the real window against beacons that misbehave
// at random (orvela-beacons --fault random), every 50 ms by default: readings
// done, faults met, the general error boxes open at once, crashes, and the
// resident memory a minute in against the end.
//
// The window runs in a child process of its own: this program started again
// with ORVELA_SOAK_CHILD set, holding the real TMainForm of orvela_app and an
// operator who clicks its controls. So a crash of the window is counted (the
// child's end is seen from here, with the figures it printed so far) instead
// of ending the benchmark, and the memory read is the window's alone. The
// beacons run as the orvela-beacons program; each fault they show is printed
// on their stdout and counted here.
//
// The operator sets the window up as a person would ("actives",
// initialisation, sweeping, automatic reading Start), then watches: a box or
// dialog stays open OperatorReactionMs before its OK is clicked; when a fault
// has closed a line (the window then unchecks "actives"), "actives" is
// checked again after OperatorReactionMs; it fails while the beacons' adapter
// is unplugged, and the dialog saying so is closed in turn.

#include "app/mainform.h"
#include "base/guard.h"
#include "benchsupport.h"
#include "benchwindow.h"
#include "link/TApdComPort.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr char ChildVariable[] = "ORVELA_SOAK_CHILD";
constexpr char ChildDurationVariable[] = "ORVELA_SOAK_MS";
constexpr int OperatorReactionMs = 1000;
constexpr int OperatorTickMs = 100;
constexpr int ProgressPeriodMs = 5000;
// Memory settles within the first minute: the console and the plots' history
// fill up, the heap finds its size.
constexpr int EarlyMemoryMs = 60000;
constexpr int SetupTimeoutMs = 60000;
constexpr int ExitGraceMs = 60000;
constexpr int MaxGeneralBoxesAtOnce = 1;
constexpr double MaxMemoryGrowthPercent = 2.0;
constexpr int DefaultPeriodMs = 50;
constexpr int FaultKinds = 7;

// Flushes after every line: the child's stdout is a pipe, which stdio buffers in blocks, and lines
// still in the buffer would be lost if the window crashed.
template <typename... Values>
void say(const char *format, Values... values)
{
    std::printf(format, values...);
    std::fflush(stdout);
}

// --- The child: the window and its operator ---------------------------------

class Operator : public QObject
{
public:
    Operator(TMainForm &form, qint64 soakMs) : m_form(form), m_soakMs(soakMs)
    {
        // A filter on the application sees the events of every object in the GUI thread, so
        // dialogs are noticed wherever the window creates them.
        qApp->installEventFilter(this);
        auto *lineA = form.findChild<TApdComPort *>(QStringLiteral("ApdComPortA"));
        if (!lineA)
            throw BenchFailure("no line A");
        // During the soak the window sends nothing but the readings' "?".
        connect(lineA, &TApdComPort::TextSent, this, [this] {
            // m_soaking becomes valid only when setUp() starts the automatic reading, so whatever
            // the initialisation and the sweeping send on line A is not counted as readings.
            if (m_soaking.isValid())
                ++m_readings;
        });
        m_tick.setInterval(OperatorTickMs);
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
        m_tick.start();
        m_setupClock.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            // A dialog at the address of one gone is another one.
            if (dialog && dialog->isWindow() && !m_seen.value(dialog).dialog) {
                m_seen.insert(dialog, Shown{QPointer<QDialog>(dialog), m_clock.elapsed()});
                if (dialog->objectName() == QLatin1String("GeneralErrorBox")) {
                    ++m_generalBoxes;
                    // The box being shown is left out of the count and added as 1, whatever its
                    // visible state at this moment. With one box already open, a second one gives
                    // 1 + 1 = 2, over the target of 1.
                    m_maxGeneralAtOnce =
                        std::max(m_maxGeneralAtOnce, openGeneralBoxesBut(dialog) + 1);
                    const auto *box = qobject_cast<QMessageBox *>(dialog);
                    ++m_boxTexts[box ? box->text() : dialog->windowTitle()];
                } else {
                    ++m_otherDialogs;
                }
            }
        }
        // The filter only watches: the base class returns false, so the event still reaches its
        // receiver.
        return QObject::eventFilter(watched, event);
    }

private:
    struct Shown
    {
        // Turns null when the dialog is deleted. The map's key is then just an old address and
        // must not be followed; go through this pointer instead.
        QPointer<QDialog> dialog;
        qint64 at;
    };

    int openGeneralBoxesBut(const QDialog *left) const
    {
        int open = 0;
        for (const Shown &shown : m_seen)
            if (shown.dialog && shown.dialog != left && shown.dialog->isVisible() &&
                shown.dialog->objectName() == QLatin1String("GeneralErrorBox"))
                ++open;
        return open;
    }

    QAbstractButton *button(const char *name) const
    {
        auto *found = m_form.findChild<QAbstractButton *>(QString::fromLatin1(name));
        if (!found)
            throw BenchFailure(std::string("no button ") + name);
        return found;
    }

    // An action that does not exist reads as disabled, so the caller waits and tries again at a
    // later tick instead of failing at once.
    bool enabled(const char *actionName) const
    {
        auto *action = m_form.findChild<QAction *>(QString::fromLatin1(actionName));
        return action && action->isEnabled();
    }

    void closeDialogsOpenLongEnough()
    {
        const qint64 now = m_clock.elapsed();
        // Erasing returns the next entry, so the iterator moves on by hand only when the entry is
        // kept.
        for (auto it = m_seen.begin(); it != m_seen.end();) {
            QDialog *dialog = it->dialog;
            if (!dialog) {
                it = m_seen.erase(it);
                continue;
            }
            // A dialog shown at 4200 ms is closed by the first tick at or after 5200 ms. One that
            // is alive but hidden stays listed.
            if (dialog->isVisible() && now - it->at >= OperatorReactionMs) {
                auto *box = qobject_cast<QMessageBox *>(dialog);
                // A message box with an OK button gets a real click, so its handlers run as for a
                // user; a box without one, or any other dialog, is rejected.
                QAbstractButton *ok = box ? box->button(QMessageBox::Ok) : nullptr;
                if (ok)
                    ok->click();
                else
                    dialog->reject();
                // Forgotten as soon as it is closed: if the same dialog object is shown again
                // later, it counts as a new one with a new opening time.
                it = m_seen.erase(it);
                continue;
            }
            ++it;
        }
    }

    // A click whose handler may run a reading or a dialog: no other click
    // starts until it has returned. It runs from an event of its own: a
    // timer's slot is never entered again while it runs, so a dialog opened
    // inside this tick would never be seen and closed by the next one.
    void act(const char *buttonName)
    {
        m_acting = true;
        // The button is looked up before the click is deferred, so that a missing one throws
        // inside the try block of tick().
        QAbstractButton *target = button(buttonName);
        QTimer::singleShot(0, this, [this, target] {
            // The click may run a nested event loop. Ticks go on meanwhile and close dialogs, but
            // m_acting stays true until the click returns and holds back any further click.
            target->click();
            m_acting = false;
        });
    }

    void tick()
    {
        // Exceptions must not pass through Qt's event loop, so they end here as exit code 3, the
        // code runChild() also uses and the parent prints.
        try {
            operate();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "bench_soak (window): %s\n", e.what());
            QCoreApplication::exit(3);
        }
    }

    void operate()
    {
        // Comes before the test below, which returns while a modal dialog is open: in the other
        // order nothing would close that dialog and the operator would wait for ever.
        closeDialogsOpenLongEnough();
        if (m_acting || m_form.reading() || QApplication::activeModalWidget())
            return;
        if (!m_soaking.isValid()) {
            setUp();
            return;
        }
        // Reached only between readings and with no modal dialog open, so the soak can last a
        // little longer than asked.
        if (m_soaking.elapsed() >= m_soakMs) {
            finish();
            return;
        }
        if (!m_earlyKb && m_soaking.elapsed() >= EarlyMemoryMs) {
            m_earlyKb = residentKb();
            // The parent takes -1 as a figure that could not be read.
            say("rssearly %lld\n", static_cast<long long>(m_earlyKb.value_or(-1)));
        }
        if (m_clock.elapsed() - m_lastProgress >= ProgressPeriodMs)
            progress("progress");
        recover();
    }

    void setUp()
    {
        if (m_setupClock.elapsed() > SetupTimeoutMs)
            throw BenchFailure("the window could not be set up");
        // Nothing is clicked until the window is really on its display; the set-up time limit
        // above runs on meanwhile.
        if (!m_form.windowHandle() || !m_form.windowHandle()->isExposed())
            return;
        // Each tick takes at most one step, chosen from the form's present state: open the line,
        // initialise, sweep, start reading. A step that did not take effect is therefore tried
        // again at a later tick.
        if (!m_form.LinkActive()) {
            act("chkComOpened");
        } else if (!m_form.beaconsInitialised()) {
            if (enabled("actInitBeacons"))
                act("RzButton1");
        } else if (!m_form.sweeping()) {
            if (enabled("actStartSweaping"))
                act("RzButton2");
        } else if (!m_form.autoRead()) {
            if (enabled("actReadAutoStart")) {
                // The clock starts before the click, which act() defers, so the first query of the
                // automatic reading is already counted.
                m_soaking.start();
                say("started\n");
                act("RzButton5");
            }
        }
    }

    // Whatever a fault undid, put back as the operator would, after a moment.
    void recover()
    {
        const bool undone = !m_form.LinkActive() || !m_form.autoRead();
        if (!undone) {
            // Counts once per interruption, when both the line and the automatic reading are back,
            // however many clicks that took.
            if (m_undoneSince >= 0)
                ++m_recoveries;
            m_undoneSince = -1;
            return;
        }
        if (m_undoneSince < 0)
            m_undoneSince = m_clock.elapsed();
        // Two waits apply: one from the moment the interruption was noticed, one since the last
        // try. Noticed at 7000 ms, it is first acted on at about 8000 ms and then about once a
        // second.
        if (m_clock.elapsed() - m_lastTry < OperatorReactionMs ||
            m_clock.elapsed() - m_undoneSince < OperatorReactionMs)
            return;
        m_lastTry = m_clock.elapsed();
        // The line comes first, since reading needs it. If the automatic reading is still off once
        // the line is open, a later try restarts it.
        if (!m_form.LinkActive())
            act("chkComOpened");
        else if (enabled("actReadAutoStart"))
            act("RzButton5");
    }

    // The order of the fields is a contract with ChildFigures::take(), which reads them by
    // position; change both together.
    void progress(const char *what)
    {
        m_lastProgress = m_clock.elapsed();
        say("%s %d %d %d %d %d %.1f\n", what, m_readings, m_maxGeneralAtOnce, m_generalBoxes,
            m_otherDialogs, m_recoveries, double(m_soaking.elapsed()) / 1000.0);
    }

    void finish()
    {
        // No tick may run after this one, or the closing figures would be printed twice.
        m_tick.stop();
        const std::optional<qint64> endKb = residentKb();
        // A soak that ends before the one-minute mark, such as the quick run of 12000 ms, has no
        // early figure. It takes the end figure for both, so its growth comes out as 0.
        if (!m_earlyKb) {
            m_earlyKb = endKb;
            say("rssearly %lld\n", static_cast<long long>(m_earlyKb.value_or(-1)));
        }
        say("rssend %lld\n", static_cast<long long>(endKb.value_or(-1)));
        // Each box text must fit on one line, because the parent reads the output line by line;
        // line breaks in a text become spaces.
        for (auto it = m_boxTexts.cbegin(); it != m_boxTexts.cend(); ++it)
            say("box %d %s\n", it.value(),
                qPrintable(QString(it.key()).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        progress("final");
        QCoreApplication::exit(0);
    }

    TMainForm &m_form;
    const qint64 m_soakMs;
    QTimer m_tick;
    QElapsedTimer m_setupClock;
    // Invalid until the automatic reading is started, and so also the flag that tells set-up from
    // soak.
    QElapsedTimer m_soaking;
    // Runs from construction, before the event filter is installed, so every dialog's opening time
    // comes from a started clock.
    QElapsedTimer m_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    QMap<QDialog *, Shown> m_seen;
    QMap<QString, int> m_boxTexts;
    std::optional<qint64> m_earlyKb;
    bool m_acting = false;
    int m_readings = 0;
    int m_generalBoxes = 0;
    int m_otherDialogs = 0;
    int m_maxGeneralAtOnce = 0;
    int m_recoveries = 0;
    // The moment the present interruption was noticed, or -1 while nothing is undone.
    qint64 m_undoneSince = -1;
    // Starts one reaction time in the past, so that the first try is held back only by the wait
    // since the interruption.
    qint64 m_lastTry = -OperatorReactionMs;
    qint64 m_lastProgress = 0;
};

int runChild(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which reads it to choose the platform. A
    // platform chosen by the caller is kept, for instance to watch the window at work.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(benchwindow::quietOffscreenNoise);
    QApplication app(argc, argv);
    TMainForm::initialiseApplication(app);
    try {
        TMainForm form;
        // Created before startUp() so that dialogs shown during the start are seen too, and after
        // the form so that it is destroyed first: it holds a reference to the form.
        Operator person(form, qEnvironmentVariableIntValue(ChildDurationVariable));
        form.startUp();
        return QApplication::exec();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_soak (window): %s\n", e.what());
        return 3;
    }
}

// --- The parent: beacons, the child, the figures ----------------------------

struct Options
{
    QString beaconsProgram;
    double minutes = 10;
    int periodMs = DefaultPeriodMs;
    QString seed;
};

struct ChildFigures
{
    bool started = false;
    int readings = 0;
    int maxGeneralAtOnce = 0;
    int generalBoxes = 0;
    int otherDialogs = 0;
    int recoveries = 0;
    double seconds = 0;
    qint64 earlyKb = -1;
    qint64 endKb = -1;
    bool final = false;
    QStringList boxes;

    // Reads one line printed by the child. Each progress line replaces the one before, so after a
    // crash the last one received stands. "progress 1200 1 4 2 3 65.0" gives 1200 readings, at
    // most 1 general box at once, 4 in all, 2 other dialogs, 3 recoveries and 65 s.
    void take(const QByteArray &line)
    {
        const QList<QByteArray> words = line.trimmed().split(' ');
        const QByteArray &what = words.value(0);
        if (what == "started") {
            started = true;
        } else if ((what == "progress" || what == "final") && words.size() >= 7) {
            readings = words[1].toInt();
            maxGeneralAtOnce = words[2].toInt();
            generalBoxes = words[3].toInt();
            otherDialogs = words[4].toInt();
            recoveries = words[5].toInt();
            seconds = words[6].toDouble();
            final = what == "final";
        } else if (what == "rssearly" && words.size() >= 2) {
            earlyKb = words[1].toLongLong();
        } else if (what == "rssend" && words.size() >= 2) {
            endKb = words[1].toLongLong();
        } else if (what == "box") {
            // Drops the leading "box " and keeps the count with the text, which the report prints
            // as they are.
            boxes << QString::fromLocal8Bit(line.trimmed().mid(4));
        }
    }
};

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Automatic reading of the real window against beacons faulting at random."));
    parser.addHelpOption();
    const QCommandLineOption quickOption(QStringLiteral("quick"),
                                         QStringLiteral("Smoke check: a 0.2-minute soak."));
    const QCommandLineOption minutesOption(QStringLiteral("soak-minutes"),
                                           QStringLiteral("Length of the soak (default 10)."),
                                           QStringLiteral("N"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"), QStringLiteral("Seed of the beacons' faults, to replay a run."),
        QStringLiteral("N"));
    const QCommandLineOption periodOption(
        QStringLiteral("period-ms"),
        QStringLiteral("Automatic reading period, 50 to 10000 ms (default 50)."),
        QStringLiteral("MS"));
    const QCommandLineOption beaconsOption = beaconsProgramOption();
    parser.addOptions({quickOption, minutesOption, seedOption, periodOption, beaconsOption});
    parser.process(app);

    Options options;
    // Quick mode only changes the default length: --soak-minutes, read next, wins over it.
    if (parser.isSet(quickOption) || qEnvironmentVariableIntValue("ORVELA_BENCH_QUICK") != 0)
        options.minutes = 0.2;
    if (parser.isSet(minutesOption)) {
        bool ok = false;
        options.minutes = parser.value(minutesOption).toDouble(&ok);
        if (!ok || options.minutes <= 0)
            throw BenchFailure("--soak-minutes takes a positive number");
    }
    if (parser.isSet(periodOption)) {
        bool ok = false;
        options.periodMs = parser.value(periodOption).toInt(&ok);
        if (!ok || options.periodMs < 50 || options.periodMs > 10000)
            throw BenchFailure("--period-ms takes 50 to 10000");
    }
    options.seed = parser.value(seedOption);
    options.beaconsProgram = beaconsProgram(parser, beaconsOption);
    return options;
}

int runParent(const QCoreApplication &app)
{
    const Options options = parseOptions(app);
    // Both folders are declared before the processes and so are removed after them; the programs
    // never lose their settings while running.
    const QTemporaryDir configHome;
    const QTemporaryDir runtimeDir;
    if (!configHome.isValid() || !runtimeDir.isValid())
        throw BenchFailure("cannot create a settings folder");

    QProcess beacons;
    beacons.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList beaconArguments{QStringLiteral("--config"), configHome.path(),
                                QStringLiteral("--path"),   QStringLiteral("loop"),
                                QStringLiteral("--fault"),  QStringLiteral("random")};
    if (!options.seed.isEmpty())
        beaconArguments << QStringLiteral("--seed") << options.seed;
    beacons.start(options.beaconsProgram, beaconArguments);
    if (!beacons.waitForStarted(10000))
        throw BenchFailure("cannot start " + options.beaconsProgram.toStdString());
    QString seed;
    int deviceLines = 0;
    QMap<QString, int> faults;
    int replugs = 0;
    // Takes in one line of the beacons' output. The fourth word of a "fault" line is its kind. The
    // first two "A" or "B" lines name the devices at the start; each one from the third on counts
    // as a line plugged back.
    const auto takeBeaconLine = [&](const QByteArray &line) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.value(0) == "seed")
            seed = QString::fromLatin1(words.value(1));
        else if (words.value(0) == "fault" && words.size() >= 4)
            ++faults[QString::fromLatin1(words[3])];
        else if (words.value(0) == "A" || words.value(0) == "B")
            replugs += deviceLines++ >= 2 ? 1 : 0;
    };
    {
        // The settings are written and the seed known before the window starts.
        const QDeadlineTimer deadline(10000);
        while (seed.isEmpty()) {
            // Buffered lines are looked at before waiting, since waitForReadyRead() reports only
            // newly arrived data and would sit out the deadline with the seed already received.
            if (!beacons.canReadLine() &&
                (deadline.hasExpired() || !beacons.waitForReadyRead(int(deadline.remainingTime()))))
                throw BenchFailure("orvela-beacons did not name its devices and seed");
            while (beacons.canReadLine())
                takeBeaconLine(beacons.readLine());
        }
    }
    QObject::connect(&beacons, &QProcess::readyReadStandardOutput, &app, [&] {
        while (beacons.canReadLine())
            takeBeaconLine(beacons.readLine());
    });

    // The beacons have written the lines' settings; the period goes beside them.
    QFile settings(configHome.path() + QStringLiteral("/QV/Orvela.conf"));
    if (!settings.open(QIODevice::Append) ||
        settings.write("\n[Lecture]\nPeriodMs=" + QByteArray::number(options.periodMs) + "\n") <= 0)
        throw BenchFailure("cannot set the reading period");
    // Closing writes the buffered text to disk before the window's process reads the file.
    settings.close();

    const qint64 soakMs = qint64(options.minutes * 60000);
    std::printf(
        "Soak: %.1f min of automatic reading every %d ms, beacons --fault random --seed %s\n",
        options.minutes, options.periodMs, qPrintable(seed));
    std::fflush(stdout);

    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(ChildDurationVariable), QString::number(soakMs));
    // The same folder the beacons were given, which is how the window finds the lines' settings
    // and the reading period.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    window.setProcessEnvironment(environment);
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ChildFigures figures;
    QEventLoop loop;
    QObject::connect(&window, &QProcess::readyReadStandardOutput, &app, [&] {
        while (window.canReadLine())
            figures.take(window.readLine());
    });
    QObject::connect(&window, &QProcess::finished, &loop, [&loop] { loop.quit(); });
    // A program that cannot be started never emits finished, so this case has to leave the loop by
    // itself. After a crash finished does come, so the other errors are left alone.
    QObject::connect(&window, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer overdue;
    overdue.setSingleShot(true);
    QObject::connect(&overdue, &QTimer::timeout, &loop, [&loop] { loop.quit(); });
    // The limit covers set-up, soak and exit: for 10 minutes, 600000 + 60000 + 60000 = 720000 ms.
    overdue.start(int(soakMs + SetupTimeoutMs + ExitGraceMs));
    // Starts this same program; the variable set above makes its main() take the child's branch.
    window.start(QCoreApplication::applicationFilePath(), {});
    loop.exec();

    bool hung = false;
    // Still running here means the time limit ended the loop. The killed process then reports
    // CrashExit, so a hang also counts as a crash below.
    if (window.state() != QProcess::NotRunning) {
        hung = true;
        window.kill();
        window.waitForFinished(5000);
    }
    while (window.canReadLine())
        figures.take(window.readLine());
    if (window.error() == QProcess::FailedToStart)
        throw BenchFailure("cannot start the window's process");
    // The beacons are stopped only once the window is gone, so their leaving cannot show up in its
    // figures as one more fault.
    beacons.terminate();
    beacons.waitForFinished(5000);
    while (beacons.canReadLine())
        takeBeaconLine(beacons.readLine());
    // A window that exited by itself before the soak has no figures to report. One that crashed or
    // hung goes on to the table, where it counts.
    if (!figures.started && window.exitStatus() == QProcess::NormalExit && !hung)
        throw BenchFailure("the window could not be set up");

    const bool crashed = window.exitStatus() == QProcess::CrashExit;
    const int crashes = crashed ? 1 : 0;
    int faultsMet = 0;
    QStringList kinds;
    for (auto it = faults.cbegin(); it != faults.cend(); ++it) {
        faultsMet += it.value();
        kinds << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    }

    std::printf("\n%-40s %12s  %s\n", "figure", "measured", "target");
    std::printf("%-40s %12.1f s\n", "soak run by the window", figures.seconds);
    std::printf("%-40s %12d\n", "readings done", figures.readings);
    std::printf("%-40s %12d     (%s)\n", "faults met (both beacons)", faultsMet,
                qPrintable(kinds.join(QStringLiteral(", "))));
    // Compares the number of different kinds met, not of faults, with the expected 7; a short soak
    // may not meet them all.
    std::printf("%-40s %9lld of %d  all %s\n", "fault kinds met",
                static_cast<long long>(faults.size()), FaultKinds,
                verdict(faults.size() == FaultKinds));
    std::printf("%-40s %12d     (%d line(s) plugged back; %d recoveries by the operator)\n",
                "general error boxes", figures.generalBoxes, replugs, figures.recoveries);
    for (const QString &box : std::as_const(figures.boxes))
        std::printf("    %s\n", qPrintable(box));
    std::printf("%-40s %12d     (opening failures while unplugged)\n", "other error dialogs",
                figures.otherDialogs);
    std::printf("%-40s %12d  <= %d  %s\n", "general error boxes open at once, most",
                figures.maxGeneralAtOnce, MaxGeneralBoxesAtOnce,
                verdict(figures.maxGeneralAtOnce <= MaxGeneralBoxesAtOnce));
    std::printf(
        "%-40s %12d  = 0   %s%s\n", "crashes", crashes, verdict(crashes == 0),
        hung ? "   (the window hung: killed)"
        : !crashed && window.exitCode() != 0
            ? qPrintable(QStringLiteral("   (the window exited with %1)").arg(window.exitCode()))
            : "");
    // Needs both figures: they stay at -1 if the child ended before printing them or could not
    // read its memory.
    if (figures.earlyKb > 0 && figures.endKb > 0) {
        const double growth =
            100.0 * double(figures.endKb - figures.earlyKb) / double(figures.earlyKb);
        std::printf("%-40s %8.1f MiB\n", "resident memory at 1 min",
                    double(figures.earlyKb) / 1024);
        std::printf("%-40s %8.1f MiB\n", "resident memory at the end",
                    double(figures.endKb) / 1024);
        std::printf("%-40s %+10.1f %%   <= %.0f %%  %s\n", "resident memory growth", growth,
                    MaxMemoryGrowthPercent, verdict(growth <= MaxMemoryGrowthPercent));
    } else {
        std::printf("%-40s %12s  <= %.0f %%  MISS   (the run ended before it)\n",
                    "resident memory growth", "-", MaxMemoryGrowthPercent);
    }
    // Prints the seed the beacons named, so a run started without --seed can be repeated as well.
    std::printf("replay: bench_soak --seed %s --soak-minutes %g --period-ms %d\n", qPrintable(seed),
                options.minutes, options.periodMs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Decided before any application object exists: the child needs a QApplication, the parent
    // only a QCoreApplication, and a process may hold just one.
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    try {
        return runParent(app);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_soak: %s\n", e.what());
        return 1;
    }
}
