// SPDX-License-Identifier: MIT
#pragma once

#include "base/beaconposes.h"

#include <optional>

class TRzRegIniFile;

// The calibration in force, as the settings store keeps it (section
// "Etalonnage"), read once and then held. Failures raise EStoreError; a
// calibration the store holds in a form this program cannot read raises it
// too, once, and counts as none.
class TCalibrationSetting
{
public:
    explicit TCalibrationSetting(TRzRegIniFile &store) : m_store(store) {}

    const std::optional<TCalibration> &calibration();
    // Used at once; then stored, where a refused write raises and only the
    // next start loses it.
    void set(const TCalibration &calibration);
    void forget();

private:
    std::optional<TCalibration> readStored();

    TRzRegIniFile &m_store;
    bool m_read = false;
    std::optional<TCalibration> m_calibration;
};
