// SPDX-License-Identifier: MIT
#include "app/dialogs/savefiledialog.h"

#include "app/errorhold.h"
#include "base/guard.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

// Choosing a file to write takes up to three steps: the file dialog, a question if the file would
// be replaced, then the caller's callback. Each step is started by a signal from the one before,
// and nothing here waits for an answer. The callback therefore lives in a shared pointer that the
// handlers copy. The parent is the context of both connections, so it must not be null, and its
// destruction cancels what is pending; `errors` is kept by reference and must last as long.
const QString ReplaceQuestion =
    QStringLiteral("Le fichier %1 existe déjà.\nVoulez-vous le remplacer ?");
const QString ReplaceButton = QStringLiteral("Remplacer");
const QString KeepButton = QStringLiteral("Annuler");

using Chosen = std::shared_ptr<std::function<void(const QString &)>>;

void runChosen(TErrorHold &errors, const Chosen &chosen, const QString &path)
{
    errors.run([&] { (*chosen)(path); });
}

// The toolkit's own confirmation would run an event loop of its own inside
// the file dialog's accept(): this one opens window-modal and answers later.
void confirmReplacing(QWidget *parent, TErrorHold &errors, const QString &path,
                      const Chosen &chosen)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QString::fromUtf16(guard::ApplicationTitle),
                                ReplaceQuestion.arg(QFileInfo(path).fileName()),
                                QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("ReplaceFileBox"));
    // A file name may contain characters that look like markup; it is to be shown as it is.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *replace = box->addButton(ReplaceButton, QMessageBox::AcceptRole);
    QPushButton *keep = box->addButton(KeepButton, QMessageBox::RejectRole);
    // Enter and Escape both lead to keeping the file, so replacing it takes a deliberate choice.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    // The path and the callback are captured by copy, because the caller's variables are gone by
    // the time the operator answers.
    QObject::connect(box, &QMessageBox::buttonClicked, parent,
                     [replace, &errors, path, chosen](QAbstractButton *clicked) {
                         if (clicked == replace)
                             runChosen(errors, chosen, path);
                     });
    box->open();
}

} // namespace

void askFileToWrite(QWidget *parent, TErrorHold &errors, const QString &objectName,
                    const QString &caption, const QString &filter, ExistingFile existing,
                    std::function<void(const QString &path)> chosen)
{
    auto *dialog = new QFileDialog(parent, caption, QString(), filter);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Leaves the question to the handler below, which asks it for ExistingFile::Replace only.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    const Chosen shared = std::make_shared<std::function<void(const QString &)>>(std::move(chosen));
    // Queued: the choice is acted upon once the dialog has closed, so any box
    // it brings up stands alone.
    QObject::connect(
        dialog, &QFileDialog::fileSelected, parent,
        [parent, &errors, existing, shared](const QString &path) {
            // The file's existence is looked up when the choice is handled. A new file, or one to
            // be extended, goes straight to the callback.
            if (existing == ExistingFile::Replace && QFileInfo::exists(path))
                errors.run([&] { confirmReplacing(parent, errors, path, shared); });
            else
                runChosen(errors, shared, path);
        },
        Qt::QueuedConnection);
    dialog->open();
}
