// SPDX-License-Identifier: MIT
// The real window against the orvela-beacons program, for the benchmarks
// that drive it through its own controls: the beacons in a process of their
// own (so that getrusage() on this process counts the tool alone), the
// window brought to the sweeping state, and any error box taken for a
// failure of the run.
#pragma once

#include "app/mainform.h"
#include "base/errors.h"
#include "benchsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace benchwindow {

inline constexpr int LineNumberA = 7;
inline constexpr int LineNumberB = 8;
inline constexpr int StepTimeoutMs = 10000;

inline qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// User plus system time of this process, all its threads.
inline qint64 processCpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval &t) {
        return qint64(t.tv_sec) * 1000000000 + t.tv_usec * 1000;
    };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// User plus system time of the calling thread: the window's, when called
// from it.
inline qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A box popping up means something went wrong (a line that would not open, a
// failing send): it is closed and remembered, and the run fails.
class BoxWatch : public QObject
{
public:
    BoxWatch()
    {
        m_timer.setInterval(500);
        connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        m_timer.start();
    }

    void throwIfSeen() const
    {
        if (!m_text.isEmpty())
            throw BenchFailure("error box: " + m_text.toStdString());
    }

private:
    void check()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const auto *box = qobject_cast<QMessageBox *>(dialog);
        m_text = box ? box->text() : dialog->windowTitle();
        if (m_text.isEmpty())
            m_text = QStringLiteral("(no text)");
        dialog->reject();
    }

    QTimer m_timer;
    QString m_text;
};

// Runs the event loop, letting it block (so the window evaluates its rules
// when idle), until `done` holds.
inline void waitUntil(const BoxWatch &boxes, const std::function<bool()> &done, const char *what)
{
    const QDeadlineTimer deadline(StepTimeoutMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    if (!done()) {
        poll.start();
        loop.exec();
    }
    boxes.throwIfSeen();
    if (!done())
        throw BenchFailure(std::string("timed out waiting for ") + what);
}

// The orvela-beacons program, for as long as this object lives; `--config`
// points lines 7 and 8 of the tool's settings in `configDir` at it.
class BeaconProcess
{
public:
    BeaconProcess(const QString &program, const QString &configDir, const QStringList &extra)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, QStringList{QStringLiteral("--config"), configDir} + extra);
        if (!m_process.waitForStarted(StepTimeoutMs))
            throw BenchFailure("cannot start " + program.toStdString() + ": " +
                               m_process.errorString().toStdString());
        // The program writes the settings, then names its two devices.
        const QDeadlineTimer deadline(StepTimeoutMs);
        while (m_deviceA.isEmpty() || m_deviceB.isEmpty()) {
            if (!m_process.canReadLine() &&
                (deadline.hasExpired() ||
                 !m_process.waitForReadyRead(int(deadline.remainingTime()))))
                throw BenchFailure("orvela-beacons did not name its devices");
            const QString line = QString::fromLocal8Bit(m_process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("A ")))
                m_deviceA = line.mid(2);
            else if (line.startsWith(QLatin1String("B ")))
                m_deviceB = line.mid(2);
        }
    }

    ~BeaconProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    BeaconProcess(const BeaconProcess &) = delete;
    BeaconProcess &operator=(const BeaconProcess &) = delete;

    QString deviceA() const { return m_deviceA; }
    QString deviceB() const { return m_deviceB; }

private:
    QProcess m_process;
    QString m_deviceA;
    QString m_deviceB;
};

// Makes sure lines 7 and 8 of the tool's settings lead to these devices.
inline void pointLinesAt(const QString &deviceA, const QString &deviceB)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                       QStringLiteral("Orvela"));
    const auto pointed = [&settings, &deviceA, &deviceB] {
        return settings.value(QStringLiteral("ports/COM%1").arg(LineNumberA)).toString() ==
                   deviceA &&
               settings.value(QStringLiteral("ports/COM%1").arg(LineNumberB)).toString() == deviceB;
    };
    if (pointed())
        return;
    settings.setValue(QStringLiteral("ports/COM%1").arg(LineNumberA), deviceA);
    settings.setValue(QStringLiteral("ports/COM%1").arg(LineNumberB), deviceB);
    settings.setValue(QStringLiteral("parms/BeaconAComPort"), LineNumberA);
    settings.setValue(QStringLiteral("parms/BeaconBComPort"), LineNumberB);
    settings.sync();
    if (!pointed())
        throw BenchFailure("cannot point lines 7 and 8 at the beacons");
}

// The real window, brought to the sweeping state through its own controls.
class SweepingWindow
{
public:
    SweepingWindow()
    {
        m_form.startUp();
        waitUntil(
            m_boxes, [this] { return m_form.windowHandle() && m_form.windowHandle()->isExposed(); },
            "the window");
        if (m_form.findChild<QWidget *>(QStringLiteral("edComA"))->property("value").toInt() !=
            LineNumberA)
            throw BenchFailure("the window did not take line 7 for beacon A");

        button("chkComOpened")->click();
        clickWhenEnabled("actInitBeacons", "RzButton1");
        waitUntil(
            m_boxes, [this] { return m_form.beaconsInitialised(); }, "initialisation");
        clickWhenEnabled("actStartSweaping", "RzButton2");
        waitUntil(
            m_boxes, [this] { return m_form.sweeping(); }, "sweeping");
    }

    TMainForm &form() { return m_form; }
    const BoxWatch &boxes() const { return m_boxes; }

    template <typename T>
    T *child(const char *name)
    {
        auto *found = m_form.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            throw BenchFailure(std::string("no child ") + name);
        return found;
    }
    QAbstractButton *button(const char *name) { return child<QAbstractButton>(name); }
    QAction *action(const char *name) { return child<QAction>(name); }

    // Waits for the idle rules to enable the action, then clicks its button.
    void clickWhenEnabled(const char *actionName, const char *buttonName)
    {
        QAction *act = action(actionName);
        waitUntil(
            m_boxes, [act] { return act->isEnabled(); }, actionName);
        button(buttonName)->click();
        m_boxes.throwIfSeen();
    }

private:
    BoxWatch m_boxes;
    TMainForm m_form;
};

// The offscreen platform warns on every window placement; nothing else is dropped.
inline void quietOffscreenNoise(QtMsgType type, const QMessageLogContext &context,
                                const QString &message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The whole of a window benchmark's main(): the offscreen platform unless
// another is asked for, settings in a folder of the run's own, and `run`'s
// failure printed under the benchmark's `name`.
inline int runWindowBench(int argc, char **argv, const char *name,
                          int (*run)(QApplication &, const QString &configDir))
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QSettings fixes its locations at first use, so this comes before
    // anything reads one.
    const QTemporaryDir configHome;
    if (!configHome.isValid()) {
        std::fprintf(stderr, "%s: cannot create a settings folder\n", name);
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));

    qInstallMessageHandler(quietOffscreenNoise);
    QApplication app(argc, argv);
    TMainForm::initialiseApplication(app);
    try {
        return run(app, configHome.path());
    } catch (const EAppError &e) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
}

} // namespace benchwindow
