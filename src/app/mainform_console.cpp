// SPDX-License-Identifier: MIT
// The console's context menu (its usual items, then recording it to a file
// and clearing it), and every line the window adds to the console.
#include "app/mainform.h"

#include "app/savefiledialog.h"
#include "base/errors.h"
#include "base/guard.h"
#include "base/outsidetext.h"
#include "console/qvConsole.h"

#include <QMenu>

namespace {
const QString SaveConsoleItem = QStringLiteral("Enregistrer la console…");
const QString StopRecordingItem = QStringLiteral("Arrêter l'enregistrement de la console (%1)");
const QString ResumeRecordingItem = QStringLiteral("Reprendre l'enregistrement de la console (%1)");
const QString ClearConsoleItem = QStringLiteral("Effacer la console");
const QString SaveConsoleCaption = QStringLiteral("Enregistrer la console");
const QString ConsoleFileFilter =
    QStringLiteral("Fichiers texte (*.txt *.log);;Tous les fichiers (*)");
const QString RecordingFailure =
    QStringLiteral("Impossible d'écrire le fichier de la console %1 : %2");
} // namespace

void TMainForm::buildConsoleMenu()
{
    qvConsole->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(qvConsole, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { guard::run([&] { consoleMenuRequested(pos); }); });
}

void TMainForm::consoleMenuRequested(const QPoint &pos)
{
    // The position is the viewport's, as the text control's own menu takes it.
    QMenu *menu = qvConsole->createStandardContextMenu(pos);
    menu->setObjectName(QStringLiteral("ConsoleMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();

    // The console records into one file in its life: once it is open, the
    // item only switches recording off and on again, and names that file.
    const QString file = menuItemText(qvConsole->recordingFilePath());
    const QString recordText = file.isEmpty()           ? SaveConsoleItem
                               : qvConsole->Recording() ? StopRecordingItem.arg(file)
                                                        : ResumeRecordingItem.arg(file);
    QAction *record = menu->addAction(recordText);
    record->setObjectName(QStringLiteral("actConsoleRecord"));
    // The item does what it says when the menu opened, even if recording has
    // switched itself off since.
    const bool recordingWanted = !qvConsole->Recording();
    connect(record, &QAction::triggered, this, [this, recordingWanted] {
        guard::run([&] { switchConsoleRecording(recordingWanted); });
    });

    QAction *clear = menu->addAction(ClearConsoleItem);
    clear->setObjectName(QStringLiteral("actConsoleClear"));
    connect(clear, &QAction::triggered, this,
            [this] { guard::run([this] { qvConsole->Clear(); }); });

    // popup(), not exec(): a reading in progress keeps reading under the menu.
    menu->popup(qvConsole->viewport()->mapToGlobal(pos));
}

void TMainForm::switchConsoleRecording(bool on)
{
    if (!qvConsole->recordingFilePath().isEmpty()) {
        qvConsole->setRecording(on);
        return;
    }
    askFileToWrite(this, QStringLiteral("ConsoleFileDialog"), SaveConsoleCaption, ConsoleFileFilter,
                   ExistingFile::Replace, [this](const QString &path) {
                       // Another dialog may have opened the file meanwhile.
                       if (!qvConsole->recordingFilePath().isEmpty())
                           return;
                       qvConsole->setRecordToFile(path);
                       qvConsole->setRecording(true);
                   });
}

void TMainForm::consoleLine(const QString &format, const QVariantList &args)
{
    try {
        qvConsole->AddLineFmt(format, args);
    } catch (const EInOutError &e) {
        // Only recording fails here, and the line is in the view already. The
        // first failure switches recording off, so the command still goes out
        // and the next ones are not stopped by the same file.
        const QString message = RecordingFailure.arg(qvConsole->recordingFilePath(), e.message());
        qvConsole->setRecording(false);
        showWhenIdle(message);
    }
}

void TMainForm::showWhenIdle(const QString &message)
{
    m_heldMessages.append(message);
    if (!FReading)
        QMetaObject::invokeMethod(
            this, [this] { showHeldMessages(); }, Qt::QueuedConnection);
}

void TMainForm::showHeldMessages()
{
    // A reading holds its boxes until it is over, so that a box never stops
    // it from taking its replies.
    if (FReading)
        return;
    const QStringList messages = std::exchange(m_heldMessages, {});
    for (const QString &message : messages)
        guard::run([&] { guard::showGeneralError(message); });
}
