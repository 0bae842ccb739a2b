// SPDX-License-Identifier: MIT
#include "link/replycollector.h"

#include "base/protocol.h"

void TBeaconReply::clear()
{
    *this = TBeaconReply();
}

void TBeaconReply::take(quint8 byte)
{
    if (byte == protocol::EndMarker) {
        m_endSeen = true;
        return;
    }
    m_angle = byte;
    m_angleReceived = true;
}

std::optional<quint8> TBeaconReply::receivedAngle() const
{
    if (!m_angleReceived)
        return std::nullopt;
    return m_angle;
}
