// SPDX-License-Identifier: MIT
#include "app/fieldmenu/readperiodchoice.h"

#include "app/dialogs/integerquestion.h"
#include "app/errorhold.h"
#include "base/errors.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>

namespace {
const QString ReadPeriodText = QStringLiteral("Période de lecture…");
const QString ReadPeriodPrompt = QStringLiteral("Période de la lecture automatique (ms) :");
} // namespace

TReadPeriodChoice::TReadPeriodChoice(QWidget &commands, TRzRegIniFile &store, TErrorHold &errors,
                                     QWidget &window, QObject *parent)
    : QObject(parent), m_setting(store), m_errors(errors), m_window(window),
      m_action(new QAction(ReadPeriodText, this)), m_menu(new QMenu(&window))
{
    m_action->setObjectName(QStringLiteral("actReadPeriod"));
    connect(m_action, &QAction::triggered, this, [this] { m_errors.run([this] { ask(); }); });
    m_menu->setObjectName(QStringLiteral("pmCommandes"));
    m_menu->addAction(m_action);

    // A disabled button takes its right-click without passing it on to the
    // group: the group and every control on it are watched, so that the
    // menu opens anywhere on the group whatever the buttons' state.
    commands.installEventFilter(this);
    const QList<QWidget *> controls = commands.findChildren<QWidget *>();
    for (QWidget *control : controls)
        control->installEventFilter(this);
}

bool TReadPeriodChoice::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::ContextMenu)
        return false;
    const QPoint at = static_cast<QContextMenuEvent *>(event)->globalPos();
    guard::run([&] { m_menu->popup(at); });
    return true;
}

int TReadPeriodChoice::ms()
{
    try {
        return m_setting.ms();
    } catch (const EStoreError &e) {
        m_errors.report(e.message());
        return m_setting.ms();
    }
}

void TReadPeriodChoice::ask()
{
    QInputDialog *dialog =
        askInteger(m_window, QStringLiteral("ReadPeriodDialog"), ReadPeriodPrompt,
                   readperiodms::Minimum, readperiodms::Maximum, ms());
    connect(dialog, &QInputDialog::intValueSelected, this,
            [this](int chosen) { m_errors.run([&] { set(chosen); }); });
}

void TReadPeriodChoice::set(int chosen)
{
    // The new period applies at once; a refused write only loses it for the
    // next start, and raises once the timer has followed it.
    try {
        m_setting.setMs(chosen);
    } catch (...) {
        Q_EMIT changed(m_setting.ms());
        throw;
    }
    Q_EMIT changed(m_setting.ms());
}
