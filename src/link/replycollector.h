// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <optional>

// One beacon's reply to a position request as a reading takes it in, byte by
// byte: the last angle byte wins, the end marker completes the reply without
// ever being an angle, and bytes after the end marker still count.
class TBeaconReply
{
public:
    void clear();
    void take(quint8 byte);

    bool endSeen() const { return m_endSeen; }
    bool angleReceived() const { return m_angleReceived; }
    // Meaningful only once angleReceived() is true.
    quint8 angle() const { return m_angle; }
    std::optional<quint8> receivedAngle() const;

private:
    bool m_endSeen = false;
    bool m_angleReceived = false;
    quint8 m_angle = 0;
};
