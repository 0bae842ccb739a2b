// SPDX-License-Identifier: MIT
// The beacons' precision, measured from the field's menu: a tool window
// gathers every reading that places the target until the operator closes it,
// and the field shows the readings' mean and 95 % ellipse under the marker.
#include "app/mainform.h"

#include "base/guard.h"
#include "positioning/TPrecisionOverlay.h"
#include "positioning/TPrecisionPanel.h"
#include "positioning/TShape.h"
#include "positioning/TTerrainPanel.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace {
const QString PrecisionText = QStringLiteral("Mesurer la précision");
// Between the main window's frame and the panel's.
constexpr int PanelGap = 8;
} // namespace

void TMainForm::buildPrecisionExtras()
{
    // Over the trail, under the target marker.
    PrecisionOverlay = new TPrecisionOverlay(pnlTerrain);
    PrecisionOverlay->setObjectName(QStringLiteral("PrecisionOverlay"));
    PrecisionOverlay->setGeometry(1, 1, pnlTerrain->width() - 2, pnlTerrain->height() - 2);
    PrecisionOverlay->stackUnder(shTarget);
    PrecisionOverlay->hide();
    connect(pnlTerrain, &TTerrainPanel::resized, this, [this] {
        guard::run([this] {
            PrecisionOverlay->setGeometry(1, 1, pnlTerrain->width() - 2, pnlTerrain->height() - 2);
            showPrecisionOnField();
        });
    });

    actPrecision = new QAction(PrecisionText, this);
    actPrecision->setObjectName(QStringLiteral("actPrecision"));
    connect(actPrecision, &QAction::triggered, this,
            [this] { guard::run([this] { openPrecisionPanel(); }); });
    pmTerrain->addAction(actPrecision);
}

void TMainForm::openPrecisionPanel()
{
    if (PrecisionPanel) {
        // Already measuring: bring it back into sight, the run goes on.
        PrecisionPanel->show();
        PrecisionPanel->raise();
        return;
    }
    auto *panel = new TPrecisionPanel(this);
    PrecisionPanel = panel;
    connect(panel, &TPrecisionPanel::changed, this,
            [this] { guard::run([this] { showPrecisionOnField(); }); });
    connect(panel, &TPrecisionPanel::closed, this, [this, panel] {
        guard::run([this, panel] {
            // The measurement ends with its window; the next one starts empty.
            panel->deleteLater();
            PrecisionPanel = nullptr;
            endPrecisionMeasurement();
        });
    });

    // Beside the window's right edge when the screen has room, so that the
    // field stays in sight; otherwise where the window system puts it.
    panel->adjustSize();
    const QRect frame = frameGeometry();
    const QPoint beside(frame.right() + 1 + PanelGap, frame.top());
    if (const QScreen *screen = this->screen()) {
        if (screen->availableGeometry().contains(QRect(beside, panel->frameGeometry().size())))
            panel->move(beside);
    }
    panel->show();
    showPrecisionOnField();
}

void TMainForm::precisionDisplayStep(quint8 angleA, quint8 angleB, QPointF millimetres)
{
    if (PrecisionPanel)
        PrecisionPanel->addReading({millimetres.x(), millimetres.y(), angleA, angleB});
}

void TMainForm::precisionBaselineChanged(int oldMm, int newMm)
{
    if (PrecisionPanel && oldMm != newMm)
        PrecisionPanel->rescale(double(newMm) / double(oldMm));
}

void TMainForm::showPrecisionOnField()
{
    const PrecisionSummary none;
    const PrecisionSummary &summary = PrecisionPanel ? PrecisionPanel->summary() : none;
    if (!summary.meanMm) {
        PrecisionOverlay->clearMeasurement();
        PrecisionOverlay->setVisible(PrecisionPanel != nullptr);
        return;
    }
    // Millimetres to the field's pixels: the same angles place the target
    // at the same spot whatever the scale, so one factor carries them over.
    const double pixelsPerMm = double(FBaseline) / double(baselineMm());
    const QPointF origin(FOriginX, FOriginY);
    const QPointF mean = origin + *summary.meanMm * pixelsPerMm;
    if (summary.ellipse)
        PrecisionOverlay->setMeasurement(mean, summary.ellipse->longAxisMm * pixelsPerMm,
                                         summary.ellipse->shortAxisMm * pixelsPerMm,
                                         summary.ellipse->angleDeg);
    else
        PrecisionOverlay->setMeasurement(mean);
    PrecisionOverlay->show();
}

void TMainForm::endPrecisionMeasurement()
{
    PrecisionOverlay->clearMeasurement();
    PrecisionOverlay->hide();
}
