// SPDX-License-Identifier: MIT
#include "settings/readperiodsetting.h"

#include "settings/RzRegIniFile.h"
#include "settings/settingsnames.h"

#include <algorithm>

int readPeriodWithinRange(qint32 ms)
{
    return std::clamp(int(ms), readperiodms::Minimum, readperiodms::Maximum);
}

int TReadPeriodSetting::ms()
{
    if (!m_ms) {
        // Held before the read, so an unreadable value is reported once.
        m_ms = readperiodms::Default;
        m_ms = readPeriodWithinRange(m_store.ReadInt(QString(settingsnames::SectionReading),
                                                     QString(settingsnames::KeyReadPeriodMs),
                                                     readperiodms::Default));
    }
    return *m_ms;
}

void TReadPeriodSetting::setMs(int ms)
{
    m_ms = readPeriodWithinRange(ms);
    m_store.WriteInt(QString(settingsnames::SectionReading),
                     QString(settingsnames::KeyReadPeriodMs), *m_ms);
}
