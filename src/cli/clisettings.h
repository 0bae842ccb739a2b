// SPDX-License-Identifier: MIT
#pragma once

#include "cli/cliarguments.h"
#include "link/devicechoice.h"
#include "positioning/readingfeed.h"
#include "settings/RzRegIniFile.h"
#include "settings/baselinesetting.h"
#include "settings/calibrationsetting.h"
#include "settings/readperiodsetting.h"
#include "settings/trackingsetting.h"
#include "tracking/tracker.h"

#include <QString>

#include <functional>
#include <optional>

// The settings the window keeps, as the headless program reads them, with
// the command line's choices over them for this run alone: nothing is ever
// written back. A value the store cannot read is told once, through
// `warn`, and its default stands for it, as in the window.
class TCliSettings : public TTableSource
{
public:
    TCliSettings(const TCliArguments &arguments, std::function<void(const QString &)> warn);

    // Reads every setting the run needs now, so that what cannot be read is
    // told before the first line.
    void readAll();

    // The line numbers the window would open (1 to 8, as its spin edits
    // hold them), and each one's device.
    int lineNumberA();
    int lineNumberB();
    QString devicePathOf(int lineNumber);

    int periodMs();
    // Whether the tracker runs, and how it follows the target: the
    // settings' agility and lags, the agility given on the command line.
    bool tracking();
    TTrackerSettings trackerSettings();

    std::optional<TTablePoses> calibratedPoses() override;
    int distanceMm() override;

private:
    int lineNumber(const QString &key, int defaultNumber);
    // Runs a read; a value the store cannot read is told, and the read
    // runs again to take the default that now stands for it.
    template <typename Read>
    auto tolerant(Read &&read) -> decltype(read());

    const TCliArguments &m_arguments;
    std::function<void(const QString &)> m_warn;
    TRzRegIniFile m_store;
    TDeviceChoice m_devices;
    TBaselineSetting m_baseline;
    TCalibrationSetting m_calibration;
    TReadPeriodSetting m_period;
    TTrackingSetting m_tracking;
    std::optional<int> m_lineA;
    std::optional<int> m_lineB;
};
