// SPDX-License-Identifier: MIT
#include "support/menudriver.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {
// Long enough for a menu to come up on a busy machine.
constexpr int MenuTimeoutMs = 5000;
} // namespace

QStringList pickFromContextMenu(QWidget *target, QPoint pos, const QString &item)
{
    QStringList shown;
    bool picked = false;
    // The pick happens from the event loop once the menu is up, whether the
    // menu was opened with popup() or runs a loop of its own.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        picked = true;
        QAction *chosen = nullptr;
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions) {
            if (action->isSeparator())
                continue;
            shown.append(action->text());
            if (!item.isEmpty() && action->text() == item && action->isEnabled())
                chosen = action;
        }
        // As a click does: the menu closes, then the item's command runs.
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    poll.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
    if (!QTest::qWaitFor([&] { return picked; }, MenuTimeoutMs))
        poll.stop();
    return shown;
}
