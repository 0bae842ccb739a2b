// SPDX-License-Identifier: MIT
#include "positioning/precisionrun.h"

TPrecisionRun::TPrecisionRun(QObject *parent) : QObject(parent)
{}

void TPrecisionRun::addReading(const PrecisionReading &reading)
{
    m_readings.push_back(reading);
    summariseAgain();
}

void TPrecisionRun::restart()
{
    m_readings.clear();
    summariseAgain();
}

void TPrecisionRun::reposition(
    const std::function<std::optional<QPointF>(quint8, quint8)> &positionMm)
{
    std::vector<PrecisionReading> kept;
    kept.reserve(m_readings.size());
    for (const PrecisionReading &reading : m_readings) {
        if (const std::optional<QPointF> at = positionMm(reading.angleA, reading.angleB))
            kept.push_back({at->x(), at->y(), reading.angleA, reading.angleB});
    }
    m_readings = std::move(kept);
    summariseAgain();
}

void TPrecisionRun::summariseAgain()
{
    m_summary = summarise(m_readings);
    Q_EMIT changed();
}
