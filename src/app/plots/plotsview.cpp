// SPDX-License-Identifier: MIT
#include "app/plots/plotsview.h"

#include "app/errorhold.h"
#include "app/plots/TPlotsWindow.h"
#include "app/precision/precisionview.h"
#include "app/widgets/toolwindowparts.h"
#include "base/guard.h"
#include "positioning/precisionrun.h"
#include "tracking/trackingstage.h"

#include <QAction>

namespace {
const QString PlotsText = QStringLiteral("Tracés…");
} // namespace

// Readings are followed from here on, though the window itself is only made by the first open().
TPlotsView::TPlotsView(TErrorHold &errors, QWidget &window, TTrackingStage &stage, QObject *parent)
    : QObject(parent), m_errors(errors), m_window(window), m_action(new QAction(PlotsText, this))
{
    m_action->setObjectName(QStringLiteral("actPlots"));
    connect(m_action, &QAction::triggered, this, [this] { m_errors.run([this] { open(); }); });
    connect(&stage, &TTrackingStage::tracked, this,
            [this](const TTrackedReading &reading) { guard::run([&] { follow(reading); }); });
}

void TPlotsView::follow(const TTrackedReading &reading)
{
    // Kept even while the window is closed or not yet made, so that it opens on the readings
    // already past.
    m_history.add(reading);
    if (m_plots && m_plots->isVisible())
        m_plots->followHistory();
}

void TPlotsView::followPrecision(TPrecisionView &precision)
{
    m_precision = &precision;
    // The run changes with every reading, a restart, a new calibration; the
    // panel's opening and closing start and end it.
    connect(&precision.run(), &TPrecisionRun::changed, this,
            [this] { m_errors.run([this] { followRun(); }); });
    connect(&precision, &TPrecisionView::measuringChanged, this,
            [this] { m_errors.run([this] { followRun(); }); });
}

void TPlotsView::followRun()
{
    // A hidden window catches up when it opens again.
    if (m_plots && m_plots->isVisible())
        showRun();
}

// Needs m_plots: followRun() checks it and open() makes it first.
void TPlotsView::showRun()
{
    if (!m_precision)
        return;
    // Also reached when measuring stops, which is how the errors' plot goes away.
    if (!m_precision->measuring()) {
        m_plots->hideRunErrors();
        return;
    }
    // Rebuilt whole each time, since a restart can replace the readings and not just add to them.
    std::vector<QPointF> positions;
    positions.reserve(m_precision->run().readings().size());
    for (const PrecisionReading &reading : m_precision->run().readings())
        positions.emplace_back(reading.xMm, reading.yMm);
    m_plots->showRunErrors(positions, m_precision->expectedSpread());
}

void TPlotsView::open()
{
    if (m_plots) {
        // Already made: back into sight, with what came while it was hidden.
        m_plots->followHistory();
        // Before show(), so that the window does not reappear with a run that ended while it was
        // hidden.
        showRun();
        m_plots->show();
        m_plots->raise();
        return;
    }
    m_plots = new TPlotsWindow(m_history, m_errors, &m_window);
    // Before the window is placed, because the errors' column changes the size it asks for.
    showRun();
    placeBeside(*m_plots, m_window);
    m_plots->show();
}
