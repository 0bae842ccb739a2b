// SPDX-License-Identifier: MIT
#pragma once

#include "link/readingpace.h"

#include <QElapsedTimer>
#include <QObject>

class QTimer;
class TReadingFeed;
class TReadRateOverlay;
class TTerrainPanel;

// The achieved rate of automatic reading on the field, while it runs faster
// than once a second: out of sight otherwise. It follows every reading's end
// and every tick of the reading timer, so the rate falls when ticks are lost.
class TReadRateView : public QObject
{
    Q_OBJECT

public:
    // Below this period the rate shows.
    static constexpr int ShownBelowMs = 1000;

    TReadRateView(TTerrainPanel &terrain, TReadingFeed &feed, QTimer &timer,
                  QObject *parent = nullptr);

    // Automatic reading starts (the rate starts from nothing) or ends.
    void setAutoRead(bool on);
    void setPeriodMs(int ms);

private:
    void show();

    TReadRateOverlay *m_overlay;
    TReadingRate m_rate;
    QElapsedTimer m_clock;
    bool m_autoRead = false;
    int m_periodMs = 0;
};
