// SPDX-License-Identifier: MIT
#include "app/dialogs/integerquestion.h"

#include "base/guard.h"

#include <QInputDialog>

// Sets up a whole-number input dialog, shows it and returns it straight away, so the caller can
// connect before an answer arrives through the event loop.
QInputDialog *askInteger(QWidget &window, const QString &objectName, const QString &prompt,
                         int minimum, int maximum, int value)
{
    auto *dialog = new QInputDialog(&window);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromUtf16(guard::ApplicationTitle));
    dialog->setInputMode(QInputDialog::IntInput);
    dialog->setLabelText(prompt);
    // A starting value outside the range is brought to its nearest end: with 1 to 10, a value of
    // 50 shows as 10.
    dialog->setIntRange(minimum, maximum);
    dialog->setIntValue(value);
    dialog->setCancelButtonText(QStringLiteral("Annuler"));
    dialog->open();
    return dialog;
}
