// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <optional>

class TRzRegIniFile;

// The real distance between the two beacons' rotation centres, in whole
// millimetres: every position in millimetres scales with it.
namespace baselinemm {
inline constexpr int Minimum = 100;
inline constexpr int Maximum = 100000;
inline constexpr int Default = 3000;
} // namespace baselinemm

// A distance outside Minimum..Maximum counts as the nearer bound.
int baselineWithinRange(qint32 mm);

// The distance as the settings store keeps it (section "Terrain", key
// "BaselineMm"), read once and then held: a display step never goes back to
// the store. Failures raise EStoreError.
class TBaselineSetting
{
public:
    explicit TBaselineSetting(TRzRegIniFile &store) : m_store(store) {}

    // Read at the first call. A value that cannot be read raises this once;
    // the default stands for it from then on, until the operator sets one.
    int mm();
    // Held to the range and used at once; then stored, where a refused
    // write raises and only the next start loses the new distance.
    void setMm(int mm);

private:
    TRzRegIniFile &m_store;
    std::optional<int> m_mm;
};
