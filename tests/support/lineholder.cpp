// SPDX-License-Identifier: MIT
#include "support/lineholder.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QSerialPort>

#include <cstdio>

namespace {
constexpr char HoldLineVariable[] = "ORVELA_TEST_HOLD_LINE";
constexpr char HoldingLine[] = "holding";
constexpr int HolderWaitMs = 60000;
} // namespace

LineHolder::LineHolder(const QString &device)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(HoldLineVariable), device);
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
    QSerialPort port(qEnvironmentVariable(HoldLineVariable));
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "cannot hold: %s\n", qPrintable(port.errorString()));
        return 1;
    }
    std::printf("%s\n", HoldingLine);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
