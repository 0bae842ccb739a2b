// SPDX-License-Identifier: MIT
#include "settings/baselinesetting.h"

#include "settings/RzRegIniFile.h"
#include "settings/settingsnames.h"

#include <algorithm>

int baselineWithinRange(qint32 mm)
{
    return std::clamp(int(mm), baselinemm::Minimum, baselinemm::Maximum);
}

int TBaselineSetting::mm()
{
    if (!m_mm) {
        // Held before the read, so an unreadable value is reported once.
        m_mm = baselinemm::Default;
        m_mm = baselineWithinRange(m_store.ReadInt(QString(settingsnames::SectionTerrain),
                                                   QString(settingsnames::KeyBaselineMm),
                                                   baselinemm::Default));
    }
    return *m_mm;
}

void TBaselineSetting::setMm(int mm)
{
    m_mm = baselineWithinRange(mm);
    m_store.WriteInt(QString(settingsnames::SectionTerrain), QString(settingsnames::KeyBaselineMm),
                     *m_mm);
}
