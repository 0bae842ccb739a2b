// SPDX-License-Identifier: MIT
#include "cli/stopsignals.h"

#include "base/guard.h"

#include <csignal>

namespace {
// How long a signal may wait to be seen: well under a reading's period.
constexpr int LookEveryMs = 20;

volatile std::sig_atomic_t stopReceived = 0;
using Handler = void (*)(int);
Handler previousInterrupt = SIG_DFL;
Handler previousTerminate = SIG_DFL;

extern "C" void noteStop(int signalNumber)
{
    stopReceived = 1;
    // The next one is not held back.
    std::signal(signalNumber, SIG_DFL);
}
} // namespace

TStopSignals::TStopSignals(QObject *parent) : QObject(parent)
{
    stopReceived = 0;
    previousInterrupt = std::signal(SIGINT, noteStop);
    previousTerminate = std::signal(SIGTERM, noteStop);
    m_timer.setInterval(LookEveryMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { guard::run([this] { look(); }); });
    m_timer.start();
}

TStopSignals::~TStopSignals()
{
    std::signal(SIGINT, previousInterrupt == SIG_ERR ? SIG_DFL : previousInterrupt);
    std::signal(SIGTERM, previousTerminate == SIG_ERR ? SIG_DFL : previousTerminate);
}

void TStopSignals::look()
{
    if (!stopReceived || m_told)
        return;
    m_told = true;
    m_timer.stop();
    Q_EMIT received();
}
