// SPDX-License-Identifier: MIT
// The six operator commands, their rules, and the sweeping and
// automatic-reading states with their lights and status texts.
#include "app/mainform.h"
#include "base/guard.h"
#include "commands/rules.h"
#include "link/TApdComPort.h"
#include "link/TApdStatusLight.h"
#include "link/protocol.h"
#include "positioning/TShape.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QTimer>

namespace {
const QString InitSentStatus = QStringLiteral("Séquence d'initialisation envoyée.");
const QString SweepingOnStatus = QStringLiteral("Balayage activé");
const QString SweepingOffStatus = QStringLiteral("Balayage désactivé");
const QString AutoReadOnStatus = QStringLiteral("Lecture automatique activée.");
const QString AutoReadOffStatus = QStringLiteral("Lecture automatique désactivée.");
} // namespace

void TMainForm::buildCommands()
{
    TimerRead = new QTimer(this);
    TimerRead->setObjectName(QStringLiteral("TimerRead"));
    TimerRead->setInterval(protocol::ReadingPeriodMs);
    // A coarse timer may fire up to 5 % early; a tick must never come sooner
    // than its period.
    TimerRead->setTimerType(Qt::PreciseTimer);
    connect(TimerRead, &QTimer::timeout, this, [this] {
        guard::run([this] {
            // The next tick counts from this one rather than from when this one
            // was due, so a tick that came late is not followed by an early one.
            TimerRead->start();
            TimerReadTimer();
        });
    });

    const std::pair<QAction *, void (TMainForm::*)()> commands[] = {
        {actInitBeacons, &TMainForm::actInitBeaconsExecute},
        {actStartSweaping, &TMainForm::actStartSweapingExecute},
        {actStopSweaping, &TMainForm::actStopSweapingExecute},
        {actReadSingle, &TMainForm::actReadSingleExecute},
        {actReadAutoStart, &TMainForm::actReadAutoStartExecute},
        {actReadAutoStop, &TMainForm::actReadAutoStopExecute},
    };
    for (const auto &[action, command] : commands) {
        connect(action, &QAction::triggered, this, [this, action = action, command = command] {
            guard::run([&] { executeAction(action, command); });
        });
    }

    // The application's idle moment: the event loop is about to wait.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { applicationIdle(); });
}

void TMainForm::buildShortcuts()
{
    // The buttons' actions carry the keys, so a key obeys the same rule as
    // its button, wherever the focus is in the window.
    const struct
    {
        QAction *action;
        Qt::Key key;
        QString toolTip;
    } keys[] = {
        {actInitBeacons, Qt::Key_F2, QStringLiteral("Initialisation balises")},
        {actStartSweaping, Qt::Key_F3, QStringLiteral("Démarrer le balayage")},
        {actStopSweaping, Qt::Key_F4, QStringLiteral("Arrêter le balayage")},
        {actReadSingle, Qt::Key_F5, QStringLiteral("Lecture simple")},
        {actReadAutoStart, Qt::Key_F6, QStringLiteral("Démarrer la lecture automatique")},
        {actReadAutoStop, Qt::Key_F7, QStringLiteral("Arrêter la lecture automatique")},
    };
    for (const auto &k : keys) {
        const QKeySequence sequence(k.key);
        k.action->setShortcut(sequence);
        k.action->setShortcutContext(Qt::WindowShortcut);
        // A held key starts one command, not a stream of them.
        k.action->setAutoRepeat(false);
        k.action->setToolTip(
            QStringLiteral("%1 (%2)").arg(k.toolTip, sequence.toString(QKeySequence::NativeText)));
    }
}

TCommandState TMainForm::commandState() const
{
    return {LinkActive(), FBeaconsInitialised, FSweeping, FAutoRead};
}

void TMainForm::applicationIdle()
{
    guard::run([this] {
        // Only for the shown window that takes input, and not while a reading
        // handles messages: it does so without idle processing.
        if (!isVisible() || !isEnabled() || QApplication::activeModalWidget() || FReading ||
            m_destroyed)
            return;
        updateActions();
    });
}

void TMainForm::updateActions()
{
    actInitBeaconUpdate(actInitBeacons);
    actStartSweapingUpdate(actStartSweaping);
    actStopSweapingUpdate(actStopSweaping);
    actReadSingleUpdate(actReadSingle);
    actReadAutoStartUpdate(actReadAutoStart);
    actReadAutoStopUpdate(actReadAutoStop);
}

bool TMainForm::updateAction(QAction *action)
{
    if (action == actInitBeacons)
        actInitBeaconUpdate(action);
    else if (action == actStartSweaping)
        actStartSweapingUpdate(action);
    else if (action == actStopSweaping)
        actStopSweapingUpdate(action);
    else if (action == actReadSingle)
        actReadSingleUpdate(action);
    else if (action == actReadAutoStart)
        actReadAutoStartUpdate(action);
    else if (action == actReadAutoStop)
        actReadAutoStopUpdate(action);
    return action->isEnabled();
}

void TMainForm::executeAction(QAction *action, void (TMainForm::*command)())
{
    // The rule is asked again right before the command; a failing rule refuses it.
    if (updateAction(action))
        (this->*command)();
}

void TMainForm::actInitBeaconUpdate(QAction *action)
{
    action->setEnabled(actInitBeaconRule(commandState()));
}

void TMainForm::actStartSweapingUpdate(QAction *action)
{
    action->setEnabled(actStartSweapingRule(commandState()));
}

void TMainForm::actStopSweapingUpdate(QAction *action)
{
    action->setEnabled(actStopSweapingRule(commandState()));
}

void TMainForm::actReadSingleUpdate(QAction *action)
{
    action->setEnabled(actReadSingleRule(commandState()));
}

void TMainForm::actReadAutoStartUpdate(QAction *action)
{
    action->setEnabled(actReadAutoStartRule(commandState()));
}

void TMainForm::actReadAutoStopUpdate(QAction *action)
{
    action->setEnabled(actReadAutoStopRule(commandState()));
}

void TMainForm::actInitBeaconsExecute()
{
    SendCommand(ApdComPortA, QByteArray(protocol::InitText));
    SendCommand(ApdComPortB, QByteArray(protocol::InitText));
    setStatusText(InitSentStatus);
    FBeaconsInitialised = true;
}

void TMainForm::actStartSweapingExecute()
{
    SendCommand(ApdComPortA, QByteArray(protocol::StartSweepA));
    SendCommand(ApdComPortB, QByteArray(protocol::StartSweepB));
    SetSweeping(true);
}

void TMainForm::actStopSweapingExecute()
{
    executeAction(actReadAutoStop, &TMainForm::actReadAutoStopExecute);
    SendCommand(ApdComPortA, QByteArray(protocol::StopSweep));
    SendCommand(ApdComPortB, QByteArray(protocol::StopSweep));
    SetSweeping(false);
}

void TMainForm::actReadSingleExecute()
{
    ReadPosition();
}

void TMainForm::actReadAutoStartExecute()
{
    SetAutoRead(true);
}

void TMainForm::actReadAutoStopExecute()
{
    FStopRequested = true;
    SetAutoRead(false);
}

void TMainForm::SetSweeping(bool on)
{
    if (on == FSweeping)
        return;
    FSweeping = on;
    shBeaconA->setPenVisible(on);
    shBeaconB->setPenVisible(on);
    setStatusText(on ? SweepingOnStatus : SweepingOffStatus);
    ledSweaping->setLit(FSweeping);
}

void TMainForm::SetAutoRead(bool on)
{
    if (on == FAutoRead)
        return;
    FAutoRead = on;
    // Set at once, ahead of the next evaluation of the rules: a reading in
    // progress evaluates none.
    actReadAutoStop->setEnabled(on);
    actReadAutoStart->setEnabled(!on);
    if (on)
        TimerRead->start();
    else
        TimerRead->stop();
    ledAutoRead->setLit(on);
    setStatusText(on ? AutoReadOnStatus : AutoReadOffStatus);
    if (on)
        TimerReadTimer();
}

void TMainForm::TimerReadTimer()
{
    // While the box of an earlier failure is open the tick is skipped, so a
    // lasting fault shows one box at a time.
    if (guard::generalErrorBoxOpen())
        return;
    ReadPosition();
}
