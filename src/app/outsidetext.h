// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Text from outside the program (file names, device paths, what a USB adapter
// says of itself) shown where the toolkit would read it as more than text.

// A menu item's text: each "&" doubled, so that none becomes a shortcut marker.
QString menuItemText(const QString &text);

// A tooltip that shows `text` as it is, even when the toolkit would take it
// for markup ("<b>", "<img …>").
QString plainToolTip(const QString &text);
