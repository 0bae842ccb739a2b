// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/precision.h"

#include <QObject>

#include <vector>

// One precision measurement: the readings gathered since it began or was
// restarted, and their summary, kept up to date with every change.
class TPrecisionRun : public QObject
{
    Q_OBJECT

public:
    explicit TPrecisionRun(QObject *parent = nullptr);

    void addReading(const PrecisionReading &reading);
    void restart();
    // The distance between the beacons changed: every position of the run
    // scales with it, the angles stay.
    void rescale(double factor);

    const std::vector<PrecisionReading> &readings() const { return m_readings; }
    const PrecisionSummary &summary() const { return m_summary; }

Q_SIGNALS:
    void changed();

private:
    void summariseAgain();

    std::vector<PrecisionReading> m_readings;
    PrecisionSummary m_summary;
};
