// SPDX-License-Identifier: MIT
#include "app/precision/precisionview.h"

#include "app/errorhold.h"
#include "app/fieldmenu/baselinechoice.h"
#include "app/precision/TPrecisionPanel.h"
#include "app/precision/tablecalibration.h"
#include "app/widgets/toolwindowparts.h"
#include "field/TPrecisionOverlay.h"
#include "field/TShape.h"
#include "field/TTerrainPanel.h"
#include "positioning/precisionrun.h"
#include "positioning/precisiontext.h"
#include "positioning/readingfeed.h"

#include <QAction>

namespace {
// Carries one measurement from the opening of its tool window to its closing. Placed readings from
// the feed go into the run, whose changes redraw the mean and ellipse on the field; the panel
// shows the same run and sends points and calibration requests on to TTableCalibration. Changed
// poses come back through followCalibration(), which updates the panel and moves the run's
// positions. The run lasts as long as this view and is emptied between windows, while m_panel also
// serves as the sign that a measurement is on.
const QString PrecisionText = QStringLiteral("Mesurer la précision");
} // namespace

TPrecisionView::TPrecisionView(TTerrainPanel &terrain, TShape &target, TBaselineChoice &baseline,
                               TTableCalibration &calibration, TErrorHold &errors, QWidget &window,
                               TReadingFeed &feed, QObject *parent)
    : QObject(parent), m_baseline(baseline), m_calibration(calibration), m_errors(errors),
      m_window(window), m_run(new TPrecisionRun(this)), m_overlay(new TPrecisionOverlay(&terrain)),
      m_action(new QAction(PrecisionText, this))
{
    // Over the trail, under the target marker.
    m_overlay->setObjectName(QStringLiteral("PrecisionOverlay"));
    terrain.addOverlay(m_overlay);
    // stackUnder() works between siblings, so the target has to be a child of the same field as
    // the overlay.
    m_overlay->stackUnder(&target);
    m_overlay->hide();

    m_action->setObjectName(QStringLiteral("actPrecision"));
    connect(m_action, &QAction::triggered, this, [this] { m_errors.run([this] { open(); }); });
    // Every reading that places the target, while a measurement runs.
    connect(&feed, &TReadingFeed::published, this, [this](const TPlacedReading &placed) {
        guard::run([&] {
            // A reading with a position must carry both angles, as they are dereferenced here
            // without a test of their own.
            if (m_panel && placed.pixels && placed.mm)
                m_run->addReading({placed.mm->x(), placed.mm->y(), *placed.reading.angleA,
                                   *placed.reading.angleB});
        });
    });
    connect(m_run, &TPrecisionRun::changed, this,
            [this] { guard::run([this] { showOnField(); }); });
    connect(&m_calibration, &TTableCalibration::changed, this,
            [this] { guard::run([this] { followCalibration(); }); });
    connect(&m_calibration, &TTableCalibration::pointsChanged, this, [this] {
        guard::run([this] {
            if (m_panel)
                m_panel->setPointCount(int(m_calibration.points().size()));
        });
    });
}

void TPrecisionView::open()
{
    if (m_panel) {
        // Already measuring: bring it back into sight, the run goes on.
        m_panel->show();
        m_panel->raise();
        return;
    }
    // The main window is the parent, so it deletes a panel still open at its own end; the QPointer
    // then turns null by itself.
    auto *panel = new TPrecisionPanel(*m_run, &m_window);
    m_panel = panel;
    connect(panel, &TPrecisionPanel::changed, this,
            [this] { guard::run([this] { showOnField(); }); });
    connect(panel, &TPrecisionPanel::pointAdded, this, [this](const TCalibrationPoint &point) {
        m_errors.run([&] { m_calibration.addPoint(point); });
    });
    connect(panel, &TPrecisionPanel::calibrateRequested, this,
            [this] { m_errors.run([this] { m_calibration.calibrate(); }); });
    connect(panel, &TPrecisionPanel::closed, this, [this, panel] {
        guard::run([this, panel] {
            // The signal comes from inside the panel's closeEvent(), so the deletion waits for the
            // event loop.
            panel->deleteLater();
            // Cleared before end(), so that the restart's changed signal finds no panel and
            // showOnField() hides the overlay. measuringChanged() comes last, when measuring() is
            // false and the run is empty.
            m_panel = nullptr;
            end();
            emit measuringChanged();
        });
    });

    // The signals only bring later changes, so a new panel is given the present state before it is
    // shown.
    panel->setPoses(m_calibration.poses());
    panel->setCalibration(m_calibration.calibration());
    panel->setPointCount(int(m_calibration.points().size()));

    placeBeside(*panel, m_window);
    panel->show();
    // The run is empty at this point: this brings up a cleared overlay, ready for the first
    // reading.
    showOnField();
    emit measuringChanged();
}

bool TPrecisionView::measuring() const
{
    return m_panel != nullptr;
}

std::optional<TPredictedSpread> TPrecisionView::expectedSpread()
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    return ::expectedSpread(m_run->summary(), m_calibration.poses());
}

void TPrecisionView::end()
{
    // The measurement ends with its window; the next one starts empty.
    m_run->restart();
    m_overlay->clearMeasurement();
    m_overlay->hide();
}

void TPrecisionView::setGeometry(const TFieldGeometry &geometry)
{
    // Stored with the window closed too, since the next measurement draws with it.
    m_geometry = geometry;
    if (m_panel)
        showOnField();
}

void TPrecisionView::followCalibration()
{
    // Nothing to update without a window: the run is empty, and open() fetches the poses itself.
    if (!m_panel)
        return;
    m_panel->setPoses(m_calibration.poses());
    m_panel->setCalibration(m_calibration.calibration());
    // The angles stay; where they place the target moves.
    m_run->reposition(
        [this](quint8 angleA, quint8 angleB) { return m_calibration.positionMm(angleA, angleB); });
}

void TPrecisionView::fillTruePosition(QPointF mm)
{
    if (m_panel)
        m_panel->setTruePosition(mm);
}

void TPrecisionView::showOnField()
{
    const PrecisionSummary &summary = m_run->summary();
    // An open window without a mean keeps the overlay visible but empty; a closed one hides it.
    if (!m_panel || !summary.meanMm) {
        m_overlay->clearMeasurement();
        m_overlay->setVisible(m_panel != nullptr);
        return;
    }
    // One scale serves both axes, so the ellipse's angle carries over unchanged. At 0.5 pixel per
    // mm with the origin at (400, 50), a mean of (100, 200) mm lands on (450, 150) and an 8 mm
    // axis becomes 4 pixels.
    const double scale = pixelsPerMm(m_geometry, m_baseline.mm());
    const QPointF mean = QPointF(m_geometry.origin) + *summary.meanMm * scale;
    if (summary.ellipse)
        m_overlay->setMeasurement(mean, summary.ellipse->longAxisMm * scale,
                                  summary.ellipse->shortAxisMm * scale, summary.ellipse->angleDeg);
    else
        m_overlay->setMeasurement(mean);
    m_overlay->show();
}
