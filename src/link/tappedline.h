// SPDX-License-Identifier: MIT
#pragma once

#include "link/TBeaconLine.h"
#include "link/trafficclock.h"

// One beacon's line with every byte through it handed to a tap: the line as
// the reader and the commands use it.
class TTappedLine : public TBeaconLine
{
public:
    TTappedLine(TBeaconLine &line, char letter, TTrafficTap &tap)
        : m_line(line), m_letter(letter), m_tap(tap)
    {}

    bool Open() const override { return m_line.Open(); }
    bool ByteReady() override { return m_line.ByteReady(); }
    quint8 ReadByte() override
    {
        const quint8 byte = m_line.ReadByte();
        m_tap.received(m_letter, byte);
        return byte;
    }
    void SendText(const QByteArray &text) override
    {
        m_line.SendText(text);
        m_tap.sent(m_letter, text);
    }

private:
    TBeaconLine &m_line;
    char m_letter;
    TTrafficTap &m_tap;
};
