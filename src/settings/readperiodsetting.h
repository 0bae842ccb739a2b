// SPDX-License-Identifier: MIT
#pragma once

#include "base/protocol.h"

#include <QtGlobal>

#include <optional>

class TRzRegIniFile;

// The automatic reading's period, in milliseconds: the classic two seconds
// unless the operator chooses another.
namespace readperiodms {
inline constexpr int Minimum = 50;
inline constexpr int Maximum = 10000;
inline constexpr int Default = protocol::ReadingPeriodMs;
} // namespace readperiodms

// A period outside Minimum..Maximum counts as the nearer bound.
int readPeriodWithinRange(qint32 ms);

// The period as the settings store keeps it (section "Lecture", key
// "PeriodMs"), read once and then held. Failures raise EStoreError.
class TReadPeriodSetting
{
public:
    explicit TReadPeriodSetting(TRzRegIniFile &store) : m_store(store) {}

    // Read at the first call. A value that cannot be read raises this once;
    // the default stands for it from then on, until the operator sets one.
    int ms();
    // Held to the range and used at once; then stored, where a refused
    // write raises and only the next start loses the new period.
    void setMs(int ms);

private:
    TRzRegIniFile &m_store;
    std::optional<int> m_ms;
};
