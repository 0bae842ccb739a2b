// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/precision.h"

#include <QObject>

#include <functional>
#include <optional>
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
    // The distance between the beacons or their calibration changed: every
    // position of the run is worked out again from its angles; a reading
    // that no longer places the target leaves the run.
    void reposition(const std::function<std::optional<QPointF>(quint8, quint8)> &positionMm);

    const std::vector<PrecisionReading> &readings() const { return m_readings; }
    const PrecisionSummary &summary() const { return m_summary; }

Q_SIGNALS:
    void changed();

private:
    void summariseAgain();

    std::vector<PrecisionReading> m_readings;
    PrecisionSummary m_summary;
};
