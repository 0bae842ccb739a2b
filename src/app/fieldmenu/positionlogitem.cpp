// SPDX-License-Identifier: MIT
#include "app/fieldmenu/positionlogitem.h"

#include "app/dialogs/savefiledialog.h"
#include "app/errorhold.h"
#include "app/outsidetext.h"
#include "positioning/TPositionLog.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>

namespace {
const QString StartLogText = QStringLiteral("Enregistrer les positions…");
const QString StopLogText = QStringLiteral("Arrêter l'enregistrement des positions (%1)");
const QString LogDialogCaption = QStringLiteral("Enregistrer les positions");
const QString LogDialogFilter = QStringLiteral("Fichiers CSV (*.csv);;Tous les fichiers (*)");
} // namespace

TPositionLogItem::TPositionLogItem(TErrorHold &errors, QWidget &window, QObject *parent)
    : QObject(parent), m_errors(errors), m_window(window), m_log(new TPositionLog(this)),
      m_action(new QAction(StartLogText, this))
{
    m_log->setObjectName(QStringLiteral("PositionLog"));
    m_action->setObjectName(QStringLiteral("actPositionLog"));
    connect(m_action, &QAction::triggered, this, [this] { m_errors.run([this] { toggle(); }); });
}

void TPositionLogItem::append(std::optional<quint8> angleA, std::optional<quint8> angleB,
                              std::optional<QPoint> placed, std::optional<QPointF> millimetres,
                              const TReplyTimes &replyTimes)
{
    if (!m_log->isOpen())
        return;
    try {
        m_log->append(QDateTime::currentDateTime(), angleA, angleB, placed, millimetres,
                      replyTimes);
    } catch (...) {
        // The write's failure is the one to report; a close that fails as
        // well has nothing to add.
        try {
            stop();
        } catch (const std::exception &) {
        }
        throw;
    }
}

void TPositionLogItem::toggle()
{
    if (m_log->isOpen()) {
        stop();
        return;
    }
    // Lines are appended, so choosing an existing file is no overwrite to confirm.
    askFileToWrite(&m_window, m_errors, QStringLiteral("PositionLogDialog"), LogDialogCaption,
                   LogDialogFilter, ExistingFile::Extend, [this](const QString &path) {
                       m_log->open(path);
                       m_action->setText(StopLogText.arg(menuItemText(QFileInfo(path).fileName())));
                   });
}

void TPositionLogItem::stop()
{
    // The item reads "start" again whatever the close says: the file is
    // closed either way.
    m_action->setText(StartLogText);
    m_log->close();
}
