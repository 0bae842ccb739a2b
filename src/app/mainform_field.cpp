// SPDX-License-Identifier: MIT
// The field's extras, out of sight until the operator asks for them: the
// target's position and angles in its marker's tooltip, and from the field's
// context menu the trail of past positions, the position log and the real
// distance between the beacons that positions in millimetres scale with.
#include "app/mainform.h"

#include "app/savefiledialog.h"
#include "base/errors.h"
#include "base/guard.h"
#include "base/outsidetext.h"
#include "positioning/TPositionLog.h"
#include "positioning/TShape.h"
#include "positioning/TTerrainPanel.h"
#include "positioning/TTrailOverlay.h"
#include "positioning/millimetres.h"
#include "positioning/positionreadout.h"
#include "settings/RzRegIniFile.h"
#include "settings/settingsnames.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>

namespace {
const QString ShowTrailText = QStringLiteral("Afficher la trace");
const QString ClearTrailText = QStringLiteral("Effacer la trace");
const QString StartLogText = QStringLiteral("Enregistrer les positions…");
const QString StopLogText = QStringLiteral("Arrêter l'enregistrement des positions (%1)");
const QString LogDialogCaption = QStringLiteral("Enregistrer les positions");
const QString LogDialogFilter = QStringLiteral("Fichiers CSV (*.csv);;Tous les fichiers (*)");
const QString BaselineText = QStringLiteral("Distance entre les balises…");
const QString BaselinePrompt = QStringLiteral("Distance entre les centres des balises (mm) :");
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

    actBaseline = new QAction(BaselineText, this);
    actBaseline->setObjectName(QStringLiteral("actBaseline"));
    connect(actBaseline, &QAction::triggered, this,
            [this] { guard::run([this] { askBaselineMm(); }); });

    pmTerrain = new QMenu(this);
    pmTerrain->setObjectName(QStringLiteral("pmTerrain"));
    pmTerrain->addAction(actShowTrail);
    pmTerrain->addAction(actClearTrail);
    pmTerrain->addSeparator();
    pmTerrain->addAction(actPositionLog);
    pmTerrain->addSeparator();
    pmTerrain->addAction(actBaseline);
    buildPrecisionExtras();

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
    std::optional<QPointF> millimetres;
    if (angleA && angleB)
        millimetres = positionMm(*angleA, *angleB, baselineMm());
    if (placed) {
        m_lastPlacement = Placement{*placed, *angleA, *angleB};
        showTargetReadout();
        TrailOverlay->setOrigin(QPoint(FOriginX, FOriginY));
        TrailOverlay->add(*placed);
        if (millimetres)
            precisionDisplayStep(*angleA, *angleB, *millimetres);
    }
    if (!PositionLog->isOpen())
        return;
    // Last of the display step: a failed write stops the log, and the error
    // reaches the general error box with everything on screen already done.
    try {
        PositionLog->append(QDateTime::currentDateTime(), angleA, angleB, placed, millimetres);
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

void TMainForm::showTargetReadout()
{
    if (!m_lastPlacement)
        return;
    const Placement &last = *m_lastPlacement;
    QString text = positionReadout(last.at.x(), last.at.y(), last.angleA, last.angleB);
    // Bearings that do not meet place the marker at the edge of the 32-bit
    // range, but have no position in millimetres.
    if (const auto mm = positionMm(last.angleA, last.angleB, baselineMm()))
        text += QLatin1Char('\n') + millimetresReadout(*mm);
    shTarget->setToolTip(text);
}

TBaselineSetting &TMainForm::baselineSetting()
{
    // The store comes after the field's extras.
    if (!BaselineSetting)
        BaselineSetting = std::make_unique<TBaselineSetting>(*RzRegIniFile);
    return *BaselineSetting;
}

int TMainForm::baselineMm()
{
    try {
        return baselineSetting().mm();
    } catch (const EStoreError &e) {
        // A display step goes on with the default; the box comes once the
        // handler, or the reading, is over.
        showWhenIdle(e.message());
        return baselineSetting().mm();
    }
}

void TMainForm::askBaselineMm()
{
    // Opened, not run: a reading in progress goes on pumping the one event
    // loop while the question is on screen.
    auto *dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("BaselineDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromUtf16(guard::ApplicationTitle));
    dialog->setInputMode(QInputDialog::IntInput);
    dialog->setLabelText(BaselinePrompt);
    dialog->setIntRange(baselinemm::Minimum, baselinemm::Maximum);
    dialog->setIntValue(baselineMm());
    dialog->setCancelButtonText(QStringLiteral("Annuler"));
    connect(dialog, &QInputDialog::intValueSelected, this,
            [this](int mm) { guard::run([&] { setBaselineMm(mm); }); });
    dialog->open();
}

void TMainForm::setBaselineMm(int mm)
{
    // The tooltip follows at once; a refused write only loses the distance
    // for the next start.
    const int before = baselineMm();
    const auto follow = [&] {
        showTargetReadout();
        precisionBaselineChanged(before, baselineMm());
    };
    try {
        baselineSetting().setMm(mm);
    } catch (...) {
        follow();
        throw;
    }
    follow();
}
