// SPDX-License-Identifier: MIT
#include "support/menudriver.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

QStringList pickFromContextMenu(QWidget *target, QPoint pos, const QString &item)
{
    QStringList shown;
    // The menu runs its own event loop; the pick happens from inside it.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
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
    return shown;
}
