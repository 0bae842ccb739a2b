// SPDX-License-Identifier: MIT
#include "support/lineholder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QSerialPort>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
constexpr char HoldLineVariable[] = "ORVELA_TEST_HOLD_LINE";
constexpr char HoldHowVariable[] = "ORVELA_TEST_HOLD_HOW";
constexpr char HoldingLine[] = "holding";
constexpr int HolderWaitMs = 60000;

void announceAndWait()
{
    std::printf("%s\n", HoldingLine);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}

int holdAsQtProgram(const QString &device, bool exclusive)
{
    QSerialPort port(device);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "cannot hold: %s\n", qPrintable(port.errorString()));
        return 1;
    }
    if (!exclusive && ::ioctl(port.handle(), TIOCNXCL) != 0) {
        std::fprintf(stderr, "cannot share: %s\n", std::strerror(errno));
        return 1;
    }
    announceAndWait();
    return 0;
}

int holdExclusivelyOnly(const QString &device)
{
    const int line =
        ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line < 0 || ::ioctl(line, TIOCEXCL) != 0) {
        std::fprintf(stderr, "cannot hold: %s\n", std::strerror(errno));
        return 1;
    }
    announceAndWait();
    // Exclusive mode belongs to the terminal, which the beacon keeps open.
    ::ioctl(line, TIOCNXCL);
    ::close(line);
    return 0;
}

} // namespace

LineHolder::LineHolder(const QString &device, LineHold how)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(HoldLineVariable), device);
    environment.insert(QString::fromLatin1(HoldHowVariable), QString::number(int(how)));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(), {});
}

LineHolder::~LineHolder()
{
    release();
}

bool LineHolder::holding()
{
    return m_process.waitForStarted() && m_process.waitForReadyRead(HolderWaitMs) &&
           m_process.readLine().trimmed() == HoldingLine;
}

bool LineHolder::release()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    m_process.closeWriteChannel();
    return m_process.waitForFinished(HolderWaitMs) &&
           m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

int runLineHolderIfAsked(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet(HoldLineVariable))
        return -1;
    QCoreApplication app(argc, argv);
    const QString device = qEnvironmentVariable(HoldLineVariable);
    switch (LineHold(qEnvironmentVariableIntValue(HoldHowVariable))) {
    case LineHold::QtProgram:
        return holdAsQtProgram(device, true);
    case LineHold::LockFileOnly:
        return holdAsQtProgram(device, false);
    case LineHold::ExclusiveOnly:
        return holdExclusivelyOnly(device);
    }
    return 1;
}
