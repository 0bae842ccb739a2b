// SPDX-License-Identifier: MIT
// The console's context menu: its usual items, then recording it to a file
// and clearing it.
#include "app/mainform.h"

#include "base/guard.h"
#include "console/qvConsole.h"

#include <QFileDialog>
#include <QMenu>

#include <memory>

namespace {
const QString SaveConsoleItem = QStringLiteral("Enregistrer la console…");
const QString StopRecordingItem = QStringLiteral("Arrêter l'enregistrement de la console (%1)");
const QString ResumeRecordingItem = QStringLiteral("Reprendre l'enregistrement de la console (%1)");
const QString ClearConsoleItem = QStringLiteral("Effacer la console");
const QString SaveConsoleCaption = QStringLiteral("Enregistrer la console");
const QString ConsoleFileFilter =
    QStringLiteral("Fichiers texte (*.txt *.log);;Tous les fichiers (*)");
} // namespace

void TMainForm::buildConsoleMenu()
{
    askFileToWrite = [this](const QString &caption, const QString &filter) {
        return QFileDialog::getSaveFileName(this, caption, QString(), filter);
    };
    qvConsole->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(qvConsole, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { guard::run([&] { consoleMenuRequested(pos); }); });
}

void TMainForm::consoleMenuRequested(const QPoint &pos)
{
    // The position is the viewport's, as the text control's own menu takes it.
    const std::unique_ptr<QMenu> menu(qvConsole->createStandardContextMenu(pos));
    menu->setObjectName(QStringLiteral("ConsoleMenu"));
    menu->addSeparator();

    // The console records into one file in its life: once it is open, the
    // item only switches recording off and on again, and names that file.
    const QString file = qvConsole->recordingFilePath();
    const QString recordText = file.isEmpty()           ? SaveConsoleItem
                               : qvConsole->Recording() ? StopRecordingItem.arg(file)
                                                        : ResumeRecordingItem.arg(file);
    QAction *record = menu->addAction(recordText);
    record->setObjectName(QStringLiteral("actConsoleRecord"));
    connect(record, &QAction::triggered, this,
            [this] { guard::run([this] { switchConsoleRecording(); }); });

    QAction *clear = menu->addAction(ClearConsoleItem);
    clear->setObjectName(QStringLiteral("actConsoleClear"));
    connect(clear, &QAction::triggered, this,
            [this] { guard::run([this] { qvConsole->Clear(); }); });

    menu->exec(qvConsole->viewport()->mapToGlobal(pos));
}

void TMainForm::switchConsoleRecording()
{
    if (!qvConsole->recordingFilePath().isEmpty()) {
        qvConsole->setRecording(!qvConsole->Recording());
        return;
    }
    const QString path = askFileToWrite(SaveConsoleCaption, ConsoleFileFilter);
    if (path.isEmpty())
        return;
    qvConsole->setRecordToFile(path);
    qvConsole->setRecording(true);
}
