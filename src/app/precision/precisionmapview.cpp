// SPDX-License-Identifier: MIT
#include "app/precision/precisionmapview.h"

#include "app/errorhold.h"
#include "app/precision/tablecalibration.h"
#include "field/TPrecisionMapOverlay.h"
#include "field/TShape.h"
#include "field/TTerrainPanel.h"
#include "field/precisionmapimage.h"
#include "positioning/precisionrun.h"
#include "positioning/precisiontext.h"

#include <QAction>

namespace {
// Keeps a shaded picture of the predicted error in step with the run, the calibration and the
// field's frame. The checkable action is the single switch: setShown() shows or hides overlay and
// legend, and redraw() returns at once while the action is unchecked. Signals from the run and the
// calibration, as well as setFrame(), all end in redraw(), which builds the image anew.
const QString MapText = QStringLiteral("Carte de précision");
} // namespace

TPrecisionMapView::TPrecisionMapView(TTerrainPanel &terrain, TShape &target,
                                     const TPrecisionRun &run, TTableCalibration &calibration,
                                     TErrorHold &errors, QObject *parent)
    : QObject(parent), m_run(run), m_calibration(calibration), m_errors(errors),
      m_overlay(new TPrecisionMapOverlay(&terrain)), m_legend(new TPrecisionMapLegend(&terrain)),
      m_action(new QAction(MapText, this))
{
    m_overlay->setObjectName(QStringLiteral("PrecisionMapOverlay"));
    terrain.addOverlay(m_overlay);
    // Under the grid and everything else the field draws; its legend over
    // the grid, under the target marker.
    m_overlay->lower();
    m_overlay->hide();
    m_legend->setObjectName(QStringLiteral("PrecisionMapLegend"));
    m_legend->stackUnder(&target);
    m_legend->hide();
    terrain.addToCorner(m_legend);

    m_action->setObjectName(QStringLiteral("actPrecisionMap"));
    m_action->setCheckable(true);
    // The action has already changed its checked state when triggered() arrives, so redraw() can
    // rely on isChecked(). A setChecked() from code does not emit triggered() and would not show
    // the map.
    connect(m_action, &QAction::triggered, this,
            [this](bool checked) { m_errors.run([&] { setShown(checked); }); });
    connect(&m_run, &TPrecisionRun::changed, this, [this] { guard::run([this] { redraw(); }); });
    connect(&m_calibration, &TTableCalibration::changed, this,
            [this] { guard::run([this] { redraw(); }); });
}

void TPrecisionMapView::setFrame(QPointF originPx, double pixelsPerMm)
{
    // Kept even while the map is hidden, so that the next showing starts from the current frame.
    m_originPx = originPx;
    m_pixelsPerMm = pixelsPerMm;
    redraw();
}

void TPrecisionMapView::setShown(bool shown)
{
    m_overlay->setVisible(shown);
    m_legend->setVisible(shown);
    redraw();
}

void TPrecisionMapView::redraw()
{
    if (!m_action->isChecked())
        return;
    const PredictionSpread used = predictionSpread(m_run.summary());
    // Without a measured spread a single σ is printed, taken from A.
    const QString spread =
        used.measured ? QStringLiteral("A σ = %1 pas, B σ = %2 pas")
                            .arg(frenchDecimal(used.sdStepsA, 2), frenchDecimal(used.sdStepsB, 2))
                      : QStringLiteral("σ = %1 pas (arrondi)").arg(frenchDecimal(used.sdStepsA, 2));
    // The image is drawn in the overlay's own pixels, so its place in the field is taken off the
    // origin: an origin at (400, 300) with the overlay at (10, 20) becomes (390, 280).
    const TPrecisionMapFrame frame{m_overlay->size(), m_originPx - QPointF(m_overlay->pos()),
                                   m_pixelsPerMm};
    m_overlay->setMap(
        precisionMapImage(frame, used.sdStepsA, used.sdStepsB, m_calibration.poses()));
    m_legend->setSpreadText(spread);
}
