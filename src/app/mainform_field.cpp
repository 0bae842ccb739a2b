// SPDX-License-Identifier: MIT
// The field's extras, out of sight until the operator asks for them: the
// target's position and angles in its marker's tooltip, and from the field's
// context menu the trail of past positions and the position log.
#include "app/mainform.h"

#include "app/savefiledialog.h"
#include "base/guard.h"
#include "base/outsidetext.h"
#include "positioning/TPositionLog.h"
#include "positioning/TShape.h"
#include "positioning/TTerrainPanel.h"
#include "positioning/TTrailOverlay.h"
#include "positioning/positionreadout.h"
#include "settings/RzRegIniFile.h"
#include "settings/settingsnames.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>

namespace {
const QString ShowTrailText = QStringLiteral("Afficher la trace");
const QString ClearTrailText = QStringLiteral("Effacer la trace");
const QString StartLogText = QStringLiteral("Enregistrer les positions…");
const QString StopLogText = QStringLiteral("Arrêter l'enregistrement des positions (%1)");
const QString LogDialogCaption = QStringLiteral("Enregistrer les positions");
const QString LogDialogFilter = QStringLiteral("Fichiers CSV (*.csv);;Tous les fichiers (*)");
} // namespace

void TMainForm::buildFieldExtras()
{
    // Same place as the bearing lines' surface, but under the target marker.
    TrailOverlay = new TTrailOverlay(pnlTerrain);
    TrailOverlay->setObjectName(QStringLiteral("TrailOverlay"));
    TrailOverlay->setGeometry(1, 1, pnlTerrain->width() - 2, pnlTerrain->height() - 2);
    TrailOverlay->stackUnder(shTarget);
    TrailOverlay->hide();
    connect(pnlTerrain, &TTerrainPanel::resized, this, [this] {
        guard::run([this] {
            TrailOverlay->setGeometry(1, 1, pnlTerrain->width() - 2, pnlTerrain->height() - 2);
        });
    });

    PositionLog = new TPositionLog(this);
    PositionLog->setObjectName(QStringLiteral("PositionLog"));

    actShowTrail = new QAction(ShowTrailText, this);
    actShowTrail->setObjectName(QStringLiteral("actShowTrail"));
    actShowTrail->setCheckable(true);
    connect(actShowTrail, &QAction::triggered, this,
            [this](bool checked) { guard::run([&] { setTrailShown(checked); }); });

    actClearTrail = new QAction(ClearTrailText, this);
    actClearTrail->setObjectName(QStringLiteral("actClearTrail"));
    connect(actClearTrail, &QAction::triggered, this,
            [this] { guard::run([this] { TrailOverlay->clear(); }); });

    actPositionLog = new QAction(StartLogText, this);
    actPositionLog->setObjectName(QStringLiteral("actPositionLog"));
    connect(actPositionLog, &QAction::triggered, this,
            [this] { guard::run([this] { togglePositionLog(); }); });

    pmTerrain = new QMenu(this);
    pmTerrain->setObjectName(QStringLiteral("pmTerrain"));
    pmTerrain->addAction(actShowTrail);
    pmTerrain->addAction(actClearTrail);
    pmTerrain->addSeparator();
    pmTerrain->addAction(actPositionLog);

    // The markers and letters leave a right-click to the panel, and both
    // overlays let the mouse through: the menu opens anywhere on the field.
    pnlTerrain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlTerrain, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        guard::run([&] { pmTerrain->popup(pnlTerrain->mapToGlobal(at)); });
    });
}

void TMainForm::loadFieldSettings()
{
    TrailOverlay->setOrigin(QPoint(FOriginX, FOriginY));
    const bool shown = RzRegIniFile->ReadFlag(QString(settingsnames::SectionTerrain),
                                              QString(settingsnames::KeyShowTrail), false);
    actShowTrail->setChecked(shown);
    TrailOverlay->setVisible(shown);
}

void TMainForm::setTrailShown(bool shown)
{
    // Shown or hidden at once; a refused write only loses the choice for the
    // next start.
    TrailOverlay->setVisible(shown);
    RzRegIniFile->WriteFlag(QString(settingsnames::SectionTerrain),
                            QString(settingsnames::KeyShowTrail), shown);
}

void TMainForm::fieldDisplayStep(std::optional<quint8> angleA, std::optional<quint8> angleB,
                                 std::optional<QPoint> placed)
{
    if (placed) {
        shTarget->setToolTip(positionReadout(placed->x(), placed->y(), *angleA, *angleB));
        TrailOverlay->setOrigin(QPoint(FOriginX, FOriginY));
        TrailOverlay->add(*placed);
    }
    if (!PositionLog->isOpen())
        return;
    // Last of the display step: a failed write stops the log, and the error
    // reaches the general error box with everything on screen already done.
    try {
        PositionLog->append(QDateTime::currentDateTime(), angleA, angleB, placed);
    } catch (...) {
        // The write's failure is the one to report; a close that fails as
        // well has nothing to add.
        try {
            stopPositionLog();
        } catch (const std::exception &) {
        }
        throw;
    }
}

void TMainForm::togglePositionLog()
{
    if (PositionLog->isOpen()) {
        stopPositionLog();
        return;
    }
    // Lines are appended, so choosing an existing file is no overwrite to confirm.
    askFileToWrite(this, QStringLiteral("PositionLogDialog"), LogDialogCaption, LogDialogFilter,
                   ExistingFile::Extend, [this](const QString &path) {
                       PositionLog->open(path);
                       actPositionLog->setText(
                           StopLogText.arg(menuItemText(QFileInfo(path).fileName())));
                   });
}

void TMainForm::stopPositionLog()
{
    // The item reads "start" again whatever the close says: the file is
    // closed either way.
    actPositionLog->setText(StartLogText);
    PositionLog->close();
}
