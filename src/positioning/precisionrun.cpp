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

void TPrecisionRun::rescale(double factor)
{
    for (PrecisionReading &reading : m_readings) {
        reading.xMm *= factor;
        reading.yMm *= factor;
    }
    summariseAgain();
}

void TPrecisionRun::summariseAgain()
{
    m_summary = summarise(m_readings);
    Q_EMIT changed();
}
