// SPDX-License-Identifier: MIT
#include "support/filedialogdriver.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>

namespace {
// Long enough for a dialog to come up on a busy machine.
constexpr int DialogTimeoutMs = 5000;

QFileDialog *visibleFileDialog(const QString &objectName)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        if (dialog && dialog->objectName() == objectName && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}
} // namespace

QFileDialog *waitForFileDialog(const QString &objectName)
{
    QFileDialog *dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = visibleFileDialog(objectName)) != nullptr; },
                         DialogTimeoutMs))
        return nullptr;
    return dialog;
}

bool answerFileDialog(const QString &objectName, const QString &path)
{
    QFileDialog *dialog = waitForFileDialog(objectName);
    if (!dialog)
        return false;
    if (path.isEmpty()) {
        dialog->reject();
        return true;
    }
    // The choice goes out as the dialog's own accept() sends it. The
    // dialog's typing rules would resolve a path whose folder does not
    // exist against its current folder, and the refusals of such paths are
    // what the tests are after.
    Q_EMIT dialog->fileSelected(path);
    static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    return true;
}
