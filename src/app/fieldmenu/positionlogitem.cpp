// SPDX-License-Identifier: MIT
#include "app/fieldmenu/positionlogitem.h"

#include "app/dialogs/savefiledialog.h"
#include "app/errorhold.h"
#include "app/outsidetext.h"
#include "positioning/TPositionLog.h"
#include "positioning/readingfeed.h"
#include "tracking/trackingstage.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>

namespace {
const QString StartLogText = QStringLiteral("Enregistrer les positions…");
const QString StopLogText = QStringLiteral("Arrêter l'enregistrement des positions (%1)");
const QString LogDialogCaption = QStringLiteral("Enregistrer les positions");
const QString LogDialogFilter = QStringLiteral("Fichiers CSV (*.csv);;Tous les fichiers (*)");
} // namespace

TPositionLogItem::TPositionLogItem(TErrorHold &errors, QWidget &window, TTrackingStage &stage,
                                   QObject *parent)
    : QObject(parent), m_errors(errors), m_window(window), m_log(new TPositionLog(this)),
      m_action(new QAction(StartLogText, this))
{
    m_log->setObjectName(QStringLiteral("PositionLog"));
    m_action->setObjectName(QStringLiteral("actPositionLog"));
    connect(m_action, &QAction::triggered, this, [this] { m_errors.run([this] { toggle(); }); });
    connect(&stage, &TTrackingStage::tracked, this,
            [this](const TTrackedReading &reading) { m_errors.run([&] { append(reading); }); });
}

void TPositionLogItem::append(const TTrackedReading &tracked)
{
    const TPlacedReading &placed = tracked.placed;
    if (!placed.shown || !m_log->isOpen())
        return;
    const TReading &reading = placed.reading;
    try {
        m_log->append(QDateTime::currentDateTime(), reading.angleA, reading.angleB, placed.pixels,
                      placed.mm, {reading.replyMsA, reading.replyMsB}, filteredColumns(tracked));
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
