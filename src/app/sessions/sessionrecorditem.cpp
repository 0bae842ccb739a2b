// SPDX-License-Identifier: MIT
#include "app/sessions/sessionrecorditem.h"

#include "app/dialogs/savefiledialog.h"
#include "app/errorhold.h"
#include "app/outsidetext.h"
#include "session/sessionrecorder.h"

#include <QAction>
#include <QFileInfo>

namespace {
const QString StartText = QStringLiteral("Enregistrer la session…");
const QString StopText = QStringLiteral("Arrêter l'enregistrement de la session (%1)");
const QString DialogCaption = QStringLiteral("Enregistrer la session");
const QString DialogFilter =
    QStringLiteral("Sessions (*.session);;Fichiers texte (*.txt);;Tous les fichiers (*)");
} // namespace

// The recorder, the error hold and the window are kept by reference and must outlive this object.
// The settings are kept as a function, called afresh for each recording.
TSessionRecordItem::TSessionRecordItem(TSessionRecorder &recorder,
                                       std::function<TSessionSettings()> settings,
                                       TErrorHold &errors, QWidget &window, QObject *parent)
    : QObject(parent), m_recorder(recorder), m_settings(std::move(settings)), m_errors(errors),
      m_window(window), m_action(new QAction(StartText, this))
{
    m_action->setObjectName(QStringLiteral("actSessionRecord"));
    connect(m_action, &QAction::triggered, this, [this] { m_errors.run([this] { toggle(); }); });
    // The recorder has closed the file already; the box waits for a reading
    // in progress.
    connect(&m_recorder, &TSessionRecorder::failed, this, [this](const QString &message) {
        m_action->setText(StartText);
        m_errors.report(message);
    });
}

// Does nothing when no recording is running, so a caller need not ask first.
void TSessionRecordItem::stop()
{
    if (!m_recorder.recording())
        return;
    // The item reads "start" again whatever the close says.
    m_action->setText(StartText);
    m_recorder.stop();
}

// The recorder's state decides between start and stop, not the item's text, so a recording that
// has failed on its own leads to a fresh start here.
void TSessionRecordItem::toggle()
{
    if (m_recorder.recording()) {
        stop();
        return;
    }
    askFileToWrite(&m_window, m_errors, QStringLiteral("SessionRecordDialog"), DialogCaption,
                   DialogFilter, ExistingFile::Replace, [this](const QString &path) {
                       // The settings are read once the file is chosen, so a change made while the
                       // dialog was open counts. The text changes after start returns: if start
                       // raises, the item goes on offering to record.
                       m_recorder.start(path, m_settings());
                       m_action->setText(StopText.arg(menuItemText(QFileInfo(path).fileName())));
                   });
}
