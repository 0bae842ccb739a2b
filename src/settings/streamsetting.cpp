// SPDX-License-Identifier: MIT
#include "settings/streamsetting.h"

#include "base/firstfailure.h"
#include "settings/RzRegIniFile.h"
#include "settings/settingsnames.h"

TStreamTarget TStreamSetting::target()
{
    if (!m_target) {
        // Held before the reads, so an unreadable value is reported once.
        m_target = TStreamTarget();
        const QString section(settingsnames::SectionStream);
        TStreamTarget read;
        // Each value on its own: one that cannot be read leaves the others.
        TFirstFailure failures;
        failures.run([&] {
            read.on = m_store.ReadFlag(section, QString(settingsnames::KeyStreamOn), false);
        });
        failures.run([&] {
            read.host =
                m_store.ReadString(section, QString(settingsnames::KeyStreamHost), read.host);
            if (read.host.trimmed().isEmpty())
                read.host = TStreamTarget().host;
        });
        failures.run([&] {
            const qint32 port =
                m_store.ReadInt(section, QString(settingsnames::KeyStreamPort), read.port);
            // A port out of range is no destination: the default stands for it.
            if (port >= 1 && port <= 65535)
                read.port = quint16(port);
        });
        m_target = read;
        failures.raise();
    }
    return *m_target;
}

void TStreamSetting::setTarget(const TStreamTarget &target)
{
    m_target = target;
    const QString section(settingsnames::SectionStream);
    m_store.WriteFlag(section, QString(settingsnames::KeyStreamOn), target.on);
    m_store.WriteString(section, QString(settingsnames::KeyStreamHost), target.host);
    m_store.WriteInt(section, QString(settingsnames::KeyStreamPort), target.port);
}
