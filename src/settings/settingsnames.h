// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Where the settings live and the names of their sections and keys; a later
// run, or another copy of the program, reads them back by these names.
namespace settingsnames {

inline constexpr QLatin1StringView Organisation("QV");
inline constexpr QLatin1StringView Application("Orvela");

inline constexpr QLatin1StringView SectionParms("parms");
inline constexpr QLatin1StringView KeyBeaconAComPort("BeaconAComPort");
inline constexpr QLatin1StringView KeyBeaconBComPort("BeaconBComPort");

inline constexpr QLatin1StringView SectionMainForm("MainForm");
inline constexpr QLatin1StringView KeySaved("Saved");
inline constexpr QLatin1StringView KeyMaximized("Maximized");
inline constexpr QLatin1StringView KeyLeft("Left");
inline constexpr QLatin1StringView KeyTop("Top");
inline constexpr QLatin1StringView KeyRight("Right");
inline constexpr QLatin1StringView KeyBottom("Bottom");

// Line number n's device: key "COM<n>" of this section.
inline constexpr QLatin1StringView SectionPorts("ports");
inline constexpr QLatin1StringView KeyLinePrefix("COM");

// The field: whether it shows the trail of past positions, and the real
// distance between the beacons' rotation centres in whole millimetres.
inline constexpr QLatin1StringView SectionTerrain("Terrain");
inline constexpr QLatin1StringView KeyShowTrail("ShowTrail");
inline constexpr QLatin1StringView KeyBaselineMm("BaselineMm");
inline constexpr QLatin1StringView KeyShowGrid("ShowGrid");

// The automatic reading's period in milliseconds.
inline constexpr QLatin1StringView SectionReading("Lecture");
inline constexpr QLatin1StringView KeyReadPeriodMs("PeriodMs");

// The beacons' poses fitted on the table, as decimal text with a dot:
// rotation centres in millimetres, offsets in steps. No "Points" key, or
// zero, is no calibration.
inline constexpr QLatin1StringView SectionCalibration("Etalonnage");
inline constexpr QLatin1StringView KeyCalibrationPoints("Points");
inline constexpr QLatin1StringView KeyBeaconAX("BeaconAX");
inline constexpr QLatin1StringView KeyBeaconAY("BeaconAY");
inline constexpr QLatin1StringView KeyBeaconAOffset("BeaconAOffset");
inline constexpr QLatin1StringView KeyBeaconBX("BeaconBX");
inline constexpr QLatin1StringView KeyBeaconBY("BeaconBY");
inline constexpr QLatin1StringView KeyBeaconBOffset("BeaconBOffset");
inline constexpr QLatin1StringView KeyResidual("Residual");

// The tracker of a moving target: whether it runs, its agility (the process
// noise as an acceleration, in m/s² as decimal text with a dot) and each
// beacon's lag in milliseconds (decimal text with a dot).
inline constexpr QLatin1StringView SectionTracking("Suivi");
inline constexpr QLatin1StringView KeyTrackingOn("On");
inline constexpr QLatin1StringView KeyAgility("Agility");
inline constexpr QLatin1StringView KeyLagAMs("LagAMs");
inline constexpr QLatin1StringView KeyLagBMs("LagBMs");

// The live stream of positions: whether it runs, and where it goes.
inline constexpr QLatin1StringView SectionStream("Diffusion");
inline constexpr QLatin1StringView KeyStreamOn("On");
inline constexpr QLatin1StringView KeyStreamHost("Host");
inline constexpr QLatin1StringView KeyStreamPort("Port");

} // namespace settingsnames
