// SPDX-License-Identifier: MIT
#include "tracking/tracker.h"

#include "base/numbers.h"
#include "base/protocol.h"
#include "positioning/tableposes.h"

#include <algorithm>
#include <array>
#include <cmath>

// The state is four numbers and its covariance a 4 × 4 matrix, and each
// beacon's angle is a measurement of its own: a scalar, whose innovation
// variance is a number, so the gain needs no matrix inverse. A filter this
// small is written out here rather than brought in with a linear-algebra
// library.

namespace {

using Vector = std::array<double, 4>; // x, y in mm; vx, vy in mm/s
using Matrix = std::array<Vector, 4>;

constexpr double TenthsPerSecond = 10000.0;
constexpr double StepsPerRadian = double(protocol::AngleStepsPerTurn) / (2.0 * numbers::Pi);

// What one angle is worth: its byte's rounding and a tenth of a degree of
// the beacon's own noise, twice over. The rounding of a target that moves
// slowly, or not at all, is no fresh draw from one reading to the next but
// a slow sawtooth; taken as white noise at face value it makes the filter
// sure of a velocity drawn from the teeth, and its gate then shuts out one
// beacon's good angles.
constexpr double AngleNoiseSdSteps = 0.1 * double(protocol::AngleStepsPerTurn) / 360.0;
constexpr double AngleVariance =
    2.0 * (RoundingSdSteps * RoundingSdSteps + AngleNoiseSdSteps * AngleNoiseSdSteps);

// A fresh start knows nothing of the speed: a robot on a table stays well
// under this most of the time.
constexpr double StartSpeedSdMmS = 1500.0;

// Without an angle taken for this long, the estimate says nothing any more.
// Two far triangulations in a row stand this close when the target has truly
// moved (a jump, a track lost), whatever its speed between two readings.
constexpr double FarFixesAgreeMm = 200.0;
constexpr double LostAfterTenths = 1.0 * TenthsPerSecond;
// One beacon alone leaves the distance along its bearing to the velocity, and
// a long while of it leaves a prediction that says less than a triangulation:
// beyond this spread the next one starts the filter again, where a single
// correction that large would bend the bearings' model out of shape.
constexpr double LostSpreadMm = trackerlimits::RestartDistanceMm;

Matrix identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1.0;
    return m;
}

Matrix product(const Matrix &a, const Matrix &b)
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

Matrix transposed(const Matrix &a)
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = a[j][i];
    return m;
}

// Rounding leaves the two halves a hair apart; the covariance is symmetric.
void symmetrise(Matrix &m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            m[i][j] = m[j][i] = (m[i][j] + m[j][i]) / 2.0;
}

bool finite(const Vector &x, const Matrix &p)
{
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(x[i]))
            return false;
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(p[i][j]))
                return false;
    }
    return true;
}

// How the bearing, in steps, moves with the target at `offset` from the
// beacon's rotation centre: its gradient in steps per millimetre.
QPointF stepsGradient(BeaconSide side, QPointF offset)
{
    return bearingGradient(side, offset) * StepsPerRadian;
}

const TBeaconPose &poseOf(BeaconSide side, const TTablePoses &poses)
{
    return side == BeaconSide::A ? poses.a : poses.b;
}

double withinOr(double value, double low, double high, double fallback)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

TTrackerSettings heldToLimits(const TTrackerSettings &settings)
{
    using namespace trackerlimits;
    TTrackerSettings held;
    held.agilityMps2 = withinOr(settings.agilityMps2, MinAgility, MaxAgility, DefaultAgility);
    held.lagMsA = withinOr(settings.lagMsA, MinLagMs, MaxLagMs, MinLagMs);
    held.lagMsB = withinOr(settings.lagMsB, MinLagMs, MaxLagMs, MinLagMs);
    return held;
}

// One beacon's angle of a reading and the moment it describes.
struct TimedAngle
{
    BeaconSide side;
    double steps;
    double atTenths;
};

// What the filter knows of the target.
struct Track
{
    // A filter runs: the target was placed, and not lost since.
    bool running = false;
    // A start after this one is a restart.
    bool everStarted = false;
    Vector x{};
    Matrix p{};
    // The moment the state describes, in tenths of a millisecond.
    double atTenths = 0.0;
    double lastTakenTenths = 0.0;
    // Each beacon's angles refused in a row: a track that keeps one beacon's
    // angles out drifts along the other's bearing, however well that one fits.
    std::array<int, 2> rejectedInRow{};
    int farInRow = 0;
    // The last triangulation far from the prediction: a second one must
    // stand near it to count, so two wild bytes in a row, which land
    // anywhere, do not start the filter again on a wild position.
    QPointF lastFarFix;
};

int sideIndex(BeaconSide side)
{
    return side == BeaconSide::A ? 0 : 1;
}

enum class AngleFate { Taken, Rejected, Unusable };

// Carries the state `dt` seconds on at constant velocity, under a white
// acceleration noise whose spectral density is `accel`² (mm²/s³): over one
// second the velocity wanders by about `accel`. Continuous, so the same
// agility means the same at every reading period, however often angles come.
void predict(Vector &x, Matrix &p, double dt, double accel)
{
    Matrix f = identity();
    f[0][2] = dt;
    f[1][3] = dt;
    x = Vector{x[0] + x[2] * dt, x[1] + x[3] * dt, x[2], x[3]};
    p = product(product(f, p), transposed(f));
    const double q = accel * accel;
    const double qpp = q * dt * dt * dt / 3.0;
    const double qpv = q * dt * dt / 2.0;
    const double qvv = q * dt;
    for (int axis = 0; axis < 2; ++axis) {
        p[axis][axis] += qpp;
        p[axis][axis + 2] += qpv;
        p[axis + 2][axis] += qpv;
        p[axis + 2][axis + 2] += qvv;
    }
    symmetrise(p);
}

// The state carried on to `atTenths`; one already past it stays as it is.
void carry(Track &s, double atTenths, double accel)
{
    if (atTenths <= s.atTenths)
        return;
    predict(s.x, s.p, (atTenths - s.atTenths) / TenthsPerSecond, accel);
    s.atTenths = atTenths;
}

// The position's spread along its worst direction.
double largestSdMm(const Matrix &p)
{
    const double half = (p[0][0] + p[1][1]) / 2.0;
    return std::sqrt(half + std::hypot((p[0][0] - p[1][1]) / 2.0, p[0][1]));
}

// Starts the filter on the plain triangulation of two angles: the position
// where they cross, at the middle of their moments, with the spread their
// noise gives there and the distance an unknown speed covers between them;
// the speed unknown. Nothing where the bearings give no usable crossing.
bool startOn(Track &s, const TimedAngle &first, const TimedAngle &second, const TTablePoses &poses)
{
    const TimedAngle &a = first.side == BeaconSide::A ? first : second;
    const TimedAngle &b = first.side == BeaconSide::A ? second : first;
    const std::optional<QPointF> fix = positionOnTable(a.steps, b.steps, poses);
    if (!fix)
        return false;
    const QPointF fromA = *fix - QPointF(poses.a.xMm, poses.a.yMm);
    const QPointF fromB = *fix - QPointF(poses.b.xMm, poses.b.yMm);
    if (std::hypot(fromA.x(), fromA.y()) < 1.0 || std::hypot(fromB.x(), fromB.y()) < 1.0)
        return false;
    // The bearings' gradients are the rows of the Jacobian of the angles
    // with respect to the position; the position's spread goes through its
    // inverse.
    const QPointF gA = stepsGradient(BeaconSide::A, fromA);
    const QPointF gB = stepsGradient(BeaconSide::B, fromB);
    const double det = gA.x() * gB.y() - gA.y() * gB.x();
    if (!(std::abs(det) > 1e-9 * std::hypot(gA.x(), gA.y()) * std::hypot(gB.x(), gB.y())))
        return false;
    const QPointF byA(gB.y() / det, -gB.x() / det);
    const QPointF byB(-gA.y() / det, gA.x() / det);
    const double gapSeconds = std::abs(second.atTenths - first.atTenths) / TenthsPerSecond;
    const double moved = StartSpeedSdMmS * gapSeconds / 2.0;

    s = Track{};
    s.running = true;
    s.everStarted = true;
    s.x = Vector{fix->x(), fix->y(), 0.0, 0.0};
    s.p[0][0] = AngleVariance * (byA.x() * byA.x() + byB.x() * byB.x()) + moved * moved;
    s.p[1][1] = AngleVariance * (byA.y() * byA.y() + byB.y() * byB.y()) + moved * moved;
    s.p[0][1] = s.p[1][0] = AngleVariance * (byA.x() * byA.y() + byB.x() * byB.y());
    s.p[2][2] = s.p[3][3] = StartSpeedSdMmS * StartSpeedSdMmS;
    s.atTenths = (first.atTenths + second.atTenths) / 2.0;
    s.lastTakenTenths = std::max(first.atTenths, second.atTenths);
    return true;
}

// One angle through the filter: the state carried to its moment, then
// corrected by it; an angle the gate refuses leaves the state as it was, as
// if it had never come. An angle older than the state is no reason to run
// the covariance backwards: it is taken at the state's moment, as a bearing
// of where the state at constant velocity puts the target when the angle
// was taken (so it tells of the velocity too), with the acceleration's
// spread over that interval added to its noise.
AngleFate take(Track &s, const TimedAngle &angle, const TTablePoses &poses, double accel)
{
    // Seconds, zero or less.
    const double back = std::min(0.0, (angle.atTenths - s.atTenths) / TenthsPerSecond);
    Track next = s;
    carry(next, angle.atTenths, accel);

    const TBeaconPose &pose = poseOf(angle.side, poses);
    const QPointF then(next.x[0] + next.x[2] * back, next.x[1] + next.x[3] * back);
    const std::optional<double> bearing = bearingSteps(angle.side, pose, then);
    if (!bearing)
        return AngleFate::Unusable;
    const QPointF g = stepsGradient(angle.side, then - QPointF(pose.xMm, pose.yMm));
    const Vector h{g.x(), g.y(), g.x() * back, g.y() * back};

    const double movedVariance = accel * accel * std::abs(back * back * back) / 3.0;
    const double r = AngleVariance + (g.x() * g.x() + g.y() * g.y()) * movedVariance;
    Vector ph{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            ph[i] += next.p[i][j] * h[j];
    double innovationVariance = r;
    for (int i = 0; i < 4; ++i)
        innovationVariance += h[i] * ph[i];
    const double innovation = wrappedSteps(angle.steps - (*bearing + pose.offsetSteps));
    if (!(innovation * innovation <= trackerlimits::GateChiSquare * innovationVariance))
        return AngleFate::Rejected;

    Vector gain{};
    for (int i = 0; i < 4; ++i) {
        gain[i] = ph[i] / innovationVariance;
        next.x[i] += gain[i] * innovation;
    }
    // Joseph's form, (I - KH) P (I - KH)' + K r K', keeps the covariance
    // positive where the shorter P - KSK' can lose it to rounding.
    Matrix keep = identity();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            keep[i][j] -= gain[i] * h[j];
    next.p = product(product(keep, next.p), transposed(keep));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            next.p[i][j] += gain[i] * r * gain[j];
    symmetrise(next.p);
    s = next;
    return AngleFate::Taken;
}

} // namespace

double TTrackEstimate::speedMmS() const
{
    return std::hypot(velocityMmS.x(), velocityMmS.y());
}

std::optional<double> TTrackEstimate::headingDeg() const
{
    if (!(speedMmS() >= trackerlimits::HeadingMinSpeedMmS))
        return std::nullopt;
    const double degrees = std::atan2(velocityMmS.y(), velocityMmS.x()) * 180.0 / numbers::Pi;
    // atan2 gives (-180, 180]; -0.0 and the smallest negatives come to 0.
    const double turned = degrees < 0.0 ? degrees + 360.0 : degrees;
    return turned >= 360.0 ? 0.0 : turned;
}

struct TTracker::State
{
    Track track;
};

TTracker::TTracker(const TTrackerSettings &settings)
    : m_settings(heldToLimits(settings)), m_state(std::make_shared<State>())
{}

void TTracker::setSettings(const TTrackerSettings &settings)
{
    m_settings = heldToLimits(settings);
}

void TTracker::reset()
{
    m_rejectedTotal = 0;
    m_state = std::make_shared<State>();
}

std::optional<TTrackEstimate> TTracker::estimate() const
{
    const Track &s = m_state->track;
    if (!s.running)
        return std::nullopt;
    TTrackEstimate estimate;
    estimate.atTenths = std::llround(s.atTenths);
    estimate.positionMm = QPointF(s.x[0], s.x[1]);
    estimate.velocityMmS = QPointF(s.x[2], s.x[3]);
    estimate.covXX = s.p[0][0];
    estimate.covXY = s.p[0][1];
    estimate.covYY = s.p[1][1];
    return estimate;
}

void TTracker::followClock(const TReadingClock &clock)
{
    if (clock.id == m_clockId)
        return;
    reset();
    m_clockId = clock.id;
}

TTrackStep TTracker::update(const TReading &reading, const TTablePoses &poses)
{
    followClock(reading.clock);
    TTrackStep step;
    if (!reading.complete()) {
        step.estimate = estimate();
        return step;
    }
    if (m_state.use_count() > 1)
        m_state = std::make_shared<State>(*m_state); // a copy of the tracker keeps its own
    Track &s = m_state->track;

    // Each angle describes the target when that beacon's sweep met it: its
    // reply less the lag, or without a reply time, the reading's end less
    // the lag.
    std::array<TimedAngle, 2> angles;
    int count = 0;
    const auto add = [&](BeaconSide side, const std::optional<quint8> &angle,
                         const std::optional<double> &replyMs, double lagMs) {
        if (!angle)
            return;
        const double replied = replyMs && std::isfinite(*replyMs)
                                   ? double(reading.startedTenths) + *replyMs * 10.0
                                   : double(reading.endedTenths);
        angles[count++] = TimedAngle{side, double(*angle), replied - lagMs * 10.0};
    };
    add(BeaconSide::A, reading.angleA, reading.replyMsA, m_settings.lagMsA);
    add(BeaconSide::B, reading.angleB, reading.replyMsB, m_settings.lagMsB);
    if (count == 2 && angles[1].atTenths < angles[0].atTenths)
        std::swap(angles[0], angles[1]);

    double latest = double(reading.endedTenths);
    for (int i = 0; i < count; ++i)
        latest = std::max(latest, angles[i].atTenths);
    if (s.running && latest - s.lastTakenTenths > LostAfterTenths)
        s.running = false;

    const auto restart = [&] {
        const bool again = s.everStarted;
        if (count == 2 && startOn(s, angles[0], angles[1], poses)) {
            step.restarted = again;
            return;
        }
        s.running = false;
    };

    if (!s.running) {
        restart();
        step.estimate = estimate();
        return step;
    }

    const double accel = m_settings.agilityMps2 * 1000.0;
    if (count == 2) {
        const std::optional<QPointF> fix = positionOnTable(
            angles[0].side == BeaconSide::A ? angles[0].steps : angles[1].steps,
            angles[0].side == BeaconSide::A ? angles[1].steps : angles[0].steps, poses);
        if (fix) {
            Track ahead = s;
            const double middle = (angles[0].atTenths + angles[1].atTenths) / 2.0;
            carry(ahead, middle, accel);
            const double off = std::hypot(fix->x() - ahead.x[0], fix->y() - ahead.x[1]);
            if (off <= trackerlimits::RestartDistanceMm)
                s.farInRow = 0;
            else if (s.farInRow > 0 && std::hypot(fix->x() - s.lastFarFix.x(),
                                                  fix->y() - s.lastFarFix.y()) > FarFixesAgreeMm)
                s.farInRow = 1;
            else
                ++s.farInRow;
            if (off > trackerlimits::RestartDistanceMm)
                s.lastFarFix = *fix;
            if (s.farInRow >= 2 || largestSdMm(ahead.p) > LostSpreadMm) {
                restart();
                step.estimate = estimate();
                return step;
            }
        }
    }

    for (int i = 0; i < count; ++i) {
        const AngleFate fate = take(s, angles[i], poses, accel);
        if (fate == AngleFate::Taken) {
            s.rejectedInRow[sideIndex(angles[i].side)] = 0;
            s.lastTakenTenths = std::max(s.lastTakenTenths, angles[i].atTenths);
        } else if (fate == AngleFate::Rejected) {
            ++step.rejectedNow;
            ++m_rejectedTotal;
            if (++s.rejectedInRow[sideIndex(angles[i].side)] >=
                trackerlimits::RestartAfterRejections) {
                restart();
                break;
            }
        }
    }
    if (s.running && !finite(s.x, s.p))
        s.running = false;
    step.estimate = estimate();
    return step;
}
