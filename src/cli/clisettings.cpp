// SPDX-License-Identifier: MIT
#include "cli/clisettings.h"

#include "settings/settingsnames.h"

#include <algorithm>

namespace {
// The window's spin edits choose lines 1 to 8, and show any other stored
// number as the nearer bound.
constexpr int FirstLine = 1;
constexpr int LastLine = 8;
} // namespace

// The readers below share m_store, which the class declares ahead of them so that it is built
// first. `arguments` is kept by reference and must outlive this object.
TCliSettings::TCliSettings(const TCliArguments &arguments,
                           std::function<void(const QString &)> warn)
    : m_arguments(arguments), m_warn(std::move(warn)), m_devices(m_store), m_baseline(m_store),
      m_calibration(m_store), m_period(m_store), m_tracking(m_store)
{}

template <typename Read>
auto TCliSettings::tolerant(Read &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const EStoreError &e) {
        m_warn(e.message());
    }
    // Outside the try: if this second read raises too, the error goes to the caller.
    return read();
}

// Reads for the warnings: the results are dropped here, and of them this class keeps just the line
// numbers for later calls.
void TCliSettings::readAll()
{
    if (m_arguments.command == TCliCommand::Read) {
        lineNumberA();
        lineNumberB();
        periodMs();
    }
    distanceMm();
    calibratedPoses();
    tracking();
    trackerSettings();
}

int TCliSettings::lineNumber(const QString &key, int defaultNumber)
{
    int number = defaultNumber;
    try {
        // A raise leaves the default in `number`. Otherwise the clamp below turns a stored 0 into
        // 1 and a stored 12 into 8.
        number = m_store.ReadInt(QString(settingsnames::SectionParms), key, defaultNumber);
    } catch (const EStoreError &e) {
        m_warn(e.message());
    }
    return std::clamp(number, FirstLine, LastLine);
}

int TCliSettings::lineNumberA()
{
    // Kept after the first read, so that an unreadable number is told once.
    if (!m_lineA)
        m_lineA = lineNumber(QString(settingsnames::KeyBeaconAComPort), 1);
    return *m_lineA;
}

int TCliSettings::lineNumberB()
{
    if (!m_lineB)
        m_lineB = lineNumber(QString(settingsnames::KeyBeaconBComPort), 2);
    return *m_lineB;
}

QString TCliSettings::devicePathOf(int lineNumber)
{
    // A device the store cannot give raises: that line cannot be opened.
    return m_devices.devicePathOf(lineNumber);
}

int TCliSettings::periodMs()
{
    // The command line's period wins without a read of the store, so an unreadable stored one is
    // not told.
    if (m_arguments.periodMs)
        return *m_arguments.periodMs;
    return tolerant([this] { return m_period.ms(); });
}

bool TCliSettings::tracking()
{
    if (m_arguments.track)
        return *m_arguments.track;
    return tolerant([this] { return m_tracking.values(); }).on;
}

TTrackerSettings TCliSettings::trackerSettings()
{
    // Read even when the agility is given, as the lags come from the store alone.
    const TTrackingValues stored = tolerant([this] { return m_tracking.values(); });
    TTrackerSettings settings;
    settings.agilityMps2 = m_arguments.agility.value_or(stored.agilityMps2);
    settings.lagMsA = stored.lagMsA;
    settings.lagMsB = stored.lagMsB;
    return settings;
}

std::optional<TTablePoses> TCliSettings::calibratedPoses()
{
    if (m_arguments.noCalibration)
        return std::nullopt;
    const std::optional<TCalibration> calibration =
        tolerant([this] { return m_calibration.calibration(); });
    // Empty either way, by choice or for want of a stored calibration; the survey then falls back
    // on the nominal poses.
    if (!calibration)
        return std::nullopt;
    return calibration->poses;
}

int TCliSettings::distanceMm()
{
    if (m_arguments.baselineMm)
        return *m_arguments.baselineMm;
    return tolerant([this] { return m_baseline.mm(); });
}
