// SPDX-License-Identifier: MIT
#include "app/fieldmenu/readrateview.h"

#include "base/guard.h"
#include "field/TReadRateOverlay.h"
#include "field/TTerrainPanel.h"
#include "positioning/readingfeed.h"

#include <QTimer>

// Shows how many readings per second automatic reading achieves. Each ended live reading is fed to
// the rate with the time of one running clock, and show then works out the text again; timer ticks
// do so too, so the figure can change without a new reading. setAutoRead and setPeriodMs decide
// whether it may appear at all.
TReadRateView::TReadRateView(TTerrainPanel &terrain, TReadingFeed &feed, QTimer &timer,
                             QObject *parent)
    : QObject(parent), m_overlay(new TReadRateOverlay(&terrain))
{
    m_overlay->setObjectName(QStringLiteral("ReadRateOverlay"));
    terrain.addOverlay(m_overlay);
    m_overlay->hide();
    m_clock.start();

    // The live readings, each once, whichever way it ended.
    connect(&feed, &TReadingFeed::published, this, [this](const TPlacedReading &placed) {
        guard::run([&] {
            if (!m_autoRead || placed.reading.played)
                return;
            m_rate.readingEnded(placed.reading.clock, m_clock.elapsed());
            show();
        });
    });
    connect(&timer, &QTimer::timeout, this, [this] { guard::run([this] { show(); }); });
}

void TReadRateView::setAutoRead(bool on)
{
    m_autoRead = on;
    // Readings of an earlier run would otherwise count in the new one's rate.
    if (on)
        m_rate.reset();
    show();
}

void TReadRateView::setPeriodMs(int ms)
{
    m_periodMs = ms;
    show();
}

void TReadRateView::show()
{
    // A period of 999 ms can show a rate, 1000 ms cannot; an empty rate hides the overlay as well.
    const std::optional<double> perSecond = m_autoRead && m_periodMs < ShownBelowMs
                                                ? m_rate.perSecond(m_clock.elapsed())
                                                : std::nullopt;
    if (perSecond) {
        m_overlay->setText(readingRateText(*perSecond));
        // Over everything the field draws, the target included.
        if (m_overlay->isHidden()) {
            m_overlay->raise();
            m_overlay->show();
        }
    } else {
        m_overlay->hide();
    }
}
