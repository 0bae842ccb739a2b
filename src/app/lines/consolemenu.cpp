// SPDX-License-Identifier: MIT
#include "app/lines/consolemenu.h"

#include "app/dialogs/savefiledialog.h"
#include "app/errorhold.h"
#include "app/outsidetext.h"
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
} // namespace

TConsoleMenu::TConsoleMenu(TqvConsole &console, TErrorHold &errors, QObject *parent)
    : QObject(parent), m_console(console), m_errors(errors)
{
    m_console.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_console, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_errors.run([&] { showMenu(pos); }); });
}

void TConsoleMenu::showMenu(const QPoint &pos)
{
    // The position is the viewport's, as the text control's own menu takes it.
    QMenu *menu = m_console.createStandardContextMenu(pos);
    menu->setObjectName(QStringLiteral("ConsoleMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();

    // The console records into one file in its life: once it is open, the
    // item only switches recording off and on again, and names that file.
    const QString file = menuItemText(m_console.recordingFilePath());
    const QString recordText = file.isEmpty()          ? SaveConsoleItem
                               : m_console.Recording() ? StopRecordingItem.arg(file)
                                                       : ResumeRecordingItem.arg(file);
    QAction *record = menu->addAction(recordText);
    record->setObjectName(QStringLiteral("actConsoleRecord"));
    // The item does what it says when the menu opened, even if recording has
    // switched itself off since.
    const bool recordingWanted = !m_console.Recording();
    connect(record, &QAction::triggered, this,
            [this, recordingWanted] { m_errors.run([&] { switchRecording(recordingWanted); }); });

    QAction *clear = menu->addAction(ClearConsoleItem);
    clear->setObjectName(QStringLiteral("actConsoleClear"));
    connect(clear, &QAction::triggered, this,
            [this] { m_errors.run([this] { m_console.Clear(); }); });

    // popup(), not exec(): a reading in progress keeps reading under the menu.
    menu->popup(m_console.viewport()->mapToGlobal(pos));
}

void TConsoleMenu::switchRecording(bool on)
{
    if (!m_console.recordingFilePath().isEmpty()) {
        m_console.setRecording(on);
        return;
    }
    askFileToWrite(m_console.window(), m_errors, QStringLiteral("ConsoleFileDialog"),
                   SaveConsoleCaption, ConsoleFileFilter, ExistingFile::Replace,
                   [this](const QString &path) {
                       // Another dialog may have opened the file meanwhile.
                       if (!m_console.recordingFilePath().isEmpty())
                           return;
                       m_console.setRecordToFile(path);
                       m_console.setRecording(true);
                   });
}
