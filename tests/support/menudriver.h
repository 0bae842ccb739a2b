// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

// Opens the context menu of `target` at `pos` (in its own pixels) as a
// right-click does, picks the item whose text is `item` (none when empty or
// absent or disabled) and gives back the texts of the menu's items, top to
// bottom, separators left out. An empty list: no menu came up.
QStringList pickFromContextMenu(QWidget *target, QPoint pos, const QString &item = QString());
