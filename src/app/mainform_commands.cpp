// SPDX-License-Identifier: MIT
// The six operator commands, their rules, and the sweeping and
// automatic-reading states with their lights and status texts, and the
// automatic reading's period.
#include "app/mainform.h"

#include "app/fieldmenu/readperiodchoice.h"
#include "app/fieldmenu/readrateview.h"
#include "app/widgets/TApdStatusLight.h"
#include "base/guard.h"
#include "base/protocol.h"
#include "commands/rules.h"
#include "console/qvConsole.h"
#include "field/TShape.h"
#include "link/TPositionReader.h"
#include "link/readingpace.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QTimer>

namespace {
const QString InitSentStatus = QStringLiteral("Séquence d'initialisation envoyée.");
const QString SweepingOnStatus = QStringLiteral("Balayage activé");
const QString SweepingOffStatus = QStringLiteral("Balayage désactivé");
const QString AutoReadOnStatus = QStringLiteral("Lecture automatique activée.");
const QString AutoReadOffStatus = QStringLiteral("Lecture automatique désactivée.");
} // namespace

struct TMainForm::ActionRow
{
    QAction *TMainForm::*action;
    const char *name;
    const char16_t *caption;
    // The key works wherever the focus is in the window; the tooltip names it.
    Qt::Key key;
    const char16_t *toolTip;
    void (TMainForm::*execute)();
    void (TMainForm::*update)(QAction *);
};

const TMainForm::ActionRow TMainForm::ActionRows[] = {
    {&TMainForm::actInitBeacons, "actInitBeacons", u"Initialisation balises", Qt::Key_F2,
     u"Initialisation balises", &TMainForm::actInitBeaconsExecute, &TMainForm::actInitBeaconUpdate},
    {&TMainForm::actStartSweaping, "actStartSweaping", u"Start", Qt::Key_F3,
     u"Démarrer le balayage", &TMainForm::actStartSweapingExecute,
     &TMainForm::actStartSweapingUpdate},
    {&TMainForm::actStopSweaping, "actStopSweaping", u"Stop", Qt::Key_F4, u"Arrêter le balayage",
     &TMainForm::actStopSweapingExecute, &TMainForm::actStopSweapingUpdate},
    {&TMainForm::actReadSingle, "actReadSingle", u"Lecture simple", Qt::Key_F5, u"Lecture simple",
     &TMainForm::actReadSingleExecute, &TMainForm::actReadSingleUpdate},
    {&TMainForm::actReadAutoStart, "actReadAutoStart", u"Start", Qt::Key_F6,
     u"Démarrer la lecture automatique", &TMainForm::actReadAutoStartExecute,
     &TMainForm::actReadAutoStartUpdate},
    {&TMainForm::actReadAutoStop, "actReadAutoStop", u"Stop", Qt::Key_F7,
     u"Arrêter la lecture automatique", &TMainForm::actReadAutoStopExecute,
     &TMainForm::actReadAutoStopUpdate},
};

void TMainForm::buildActions()
{
    ActionList = new QObject(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    for (const ActionRow &row : ActionRows) {
        auto *action = new QAction(QString::fromUtf16(row.caption), ActionList);
        action->setObjectName(QString::fromLatin1(row.name));
        action->setEnabled(false);
        const QKeySequence sequence(row.key);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        // A held key starts one command, not a stream of them.
        action->setAutoRepeat(false);
        action->setToolTip(QStringLiteral("%1 (%2)").arg(
            QString::fromUtf16(row.toolTip), sequence.toString(QKeySequence::NativeText)));
        // The rule is asked again right before the command; a failing rule
        // refuses it.
        connect(action, &QAction::triggered, this, [this, action, &row] {
            guard::run([&] {
                if (updateAction(action))
                    (this->*row.execute)();
            });
        });
        this->*row.action = action;
    }
}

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
    // The period chosen is read at start (FormCreate); until then the classic one.
    m_readPeriod = new TReadPeriodChoice(*RzGroupBox2, *RzRegIniFile, *m_errors, *this, this);
    connect(m_readPeriod, &TReadPeriodChoice::changed, this,
            [this](int ms) { guard::run([&] { applyReadPeriod(ms); }); });

    // The application's idle moment: the event loop is about to wait.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { applicationIdle(); });
}

void TMainForm::loadReadPeriod()
{
    applyReadPeriod(m_readPeriod->ms());
}

void TMainForm::applyReadPeriod(int ms)
{
    // A running timer starts again at the new interval: the next tick comes
    // one new period after the choice.
    if (TimerRead->interval() != ms)
        TimerRead->setInterval(ms);
    m_reader->setDeadlineMs(readingDeadlineMs(ms));
    qvConsole->setBatchDelayMs(trafficBatchDelayMs(ms, TqvConsole::DefaultBatchDelayMs));
    m_readRate->setPeriodMs(ms);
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
        if (!isVisible() || !isEnabled() || QApplication::activeModalWidget() || reading() ||
            m_destroyed)
            return;
        for (const ActionRow &row : ActionRows)
            (this->*row.update)(this->*row.action);
    });
}

bool TMainForm::updateAction(QAction *action)
{
    for (const ActionRow &row : ActionRows) {
        if (this->*row.action == action)
            (this->*row.update)(action);
    }
    return action->isEnabled();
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
    // As a press on its button: the rule first, so this does nothing unless
    // automatic reading is on.
    if (updateAction(actReadAutoStop))
        actReadAutoStopExecute();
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
    m_reader->requestStop();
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
    m_readRate->setAutoRead(on);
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
