// SPDX-License-Identifier: MIT
#pragma once

#include "base/beaconposes.h"
#include "link/reading.h"

#include <QPointF>
#include <QtGlobal>

#include <memory>
#include <optional>

// How the tracker follows the target.
struct TTrackerSettings
{
    // The process noise as an acceleration, in m/s²: by about how much the
    // target's velocity may change in one second.
    double agilityMps2 = 1.0;
    // How long before its reply each beacon's sweep met the target, in ms:
    // an angle describes the target at its request time plus its reply time
    // less this lag.
    double lagMsA = 0.0;
    double lagMsB = 0.0;
};

namespace trackerlimits {
inline constexpr double MinAgility = 0.1;
inline constexpr double MaxAgility = 10.0;
inline constexpr double DefaultAgility = 1.0;
inline constexpr double MinLagMs = 0.0;
inline constexpr double MaxLagMs = 500.0;
// Below this speed the direction of travel means nothing: no heading.
inline constexpr double HeadingMinSpeedMmS = 200.0;
// A normalised innovation above this rejects an angle: chi-square with one
// degree of freedom at 99 %.
inline constexpr double GateChiSquare = 6.63;
// The filter starts again from the plain triangulation after this many
// angles rejected in a row...
inline constexpr int RestartAfterRejections = 5;
// ...or after a triangulated position this far from the prediction twice in
// a row.
inline constexpr double RestartDistanceMm = 500.0;
} // namespace trackerlimits

// The tracker's estimate at one moment.
struct TTrackEstimate
{
    // The moment the estimate describes, on the readings' clock (tenths of a
    // millisecond): the time of the last angle applied.
    qint64 atTenths = 0;
    QPointF positionMm;
    QPointF velocityMmS;
    // The position's covariance, in mm².
    double covXX = 0.0;
    double covXY = 0.0;
    double covYY = 0.0;

    double speedMmS() const;
    // The direction of travel in degrees in [0, 360), from +x turning
    // towards +y (into the field); nothing below HeadingMinSpeedMmS.
    std::optional<double> headingDeg() const;
};

// What the tracker made of one reading.
struct TTrackStep
{
    // The estimate after the reading; nothing before the first position,
    // or when no angle has come for too long to say where the target is.
    std::optional<TTrackEstimate> estimate;
    // Angles of this reading the gate refused (0, 1 or 2).
    int rejectedNow = 0;
    // The filter started again from this reading's triangulation.
    bool restarted = false;
};

// A constant-velocity Kalman filter over the target's position and velocity
// on the table, in millimetres. Each beacon's angle is its own measurement,
// applied at the moment it was taken through the bearing model of the poses
// in force (an extended filter on the angle), and gated by its normalised
// innovation. Plain C++: no event loop, no clock of its own.
class TTracker
{
public:
    explicit TTracker(const TTrackerSettings &settings = {});

    void setSettings(const TTrackerSettings &settings);
    const TTrackerSettings &settings() const { return m_settings; }

    // Forgets the target: the next position starts the filter again.
    void reset();
    // Readings of a clock other than the last one's: the target is forgotten,
    // since its moments say nothing of the new clock's.
    void followClock(const TReadingClock &clock);

    // Takes one reading under `poses`. A reading that did not run to its end
    // (stopped, failed) changes nothing on its clock and gives the current
    // estimate.
    TTrackStep update(const TReading &reading, const TTablePoses &poses);

    std::optional<TTrackEstimate> estimate() const;
    // Angles rejected since the tracker was made or last reset.
    int rejectedTotal() const { return m_rejectedTotal; }

private:
    TTrackerSettings m_settings;
    int m_rejectedTotal = 0;
    quint64 m_clockId = 0;
    // The filter's state lives in the implementation.
    struct State;
    std::shared_ptr<State> m_state;
};
