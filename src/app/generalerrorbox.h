// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

namespace guard {

// The window the general error box stands over, which from then on shows
// every handler's failure. While another program has the focus no window of
// ours is active, and a box without a parent would open behind that program.
void setMainWindow(QWidget *window);

// The system's own error dialog: caption "Erreur", error icon, one "OK" button.
void showErrorDialog(QWidget *parent, const QString &text);

} // namespace guard
