// SPDX-License-Identifier: MIT
#include "positioning/tableposes.h"

#include "base/numbers.h"
#include "base/protocol.h"

#include <algorithm>
#include <cmath>

namespace {
using numbers::Pi;
constexpr double StepsPerTurn = double(protocol::AngleStepsPerTurn);
constexpr double HalfTurnSteps = StepsPerTurn / 2.0;

// Written as the nominal geometry writes it, so that both give the same
// doubles from the same bytes.
double radiansOf(double steps)
{
    return steps * 2.0 * Pi / StepsPerTurn;
}

double stepsOf(double radians)
{
    return radians * StepsPerTurn / (2.0 * Pi);
}

QPointF centreOf(const TBeaconPose &pose)
{
    return QPointF(pose.xMm, pose.yMm);
}

// The unit vector along a true bearing, in radians, as `side` counts it.
QPointF directionOf(BeaconSide side, double radians)
{
    const double along = std::cos(radians);
    return QPointF(side == BeaconSide::A ? along : -along, std::sin(radians));
}

double cross(QPointF u, QPointF v)
{
    return u.x() * v.y() - u.y() * v.x();
}

// Closer than this to a rotation centre, a point has no bearing: well below
// anything a table is measured to, well above the doubles' noise there.
constexpr double OnCentreMm = 1e-9;

bool onCentre(QPointF offset)
{
    return std::hypot(offset.x(), offset.y()) < OnCentreMm;
}

// The gradient of the true bearing of a target at `pointMm`; nothing on
// the rotation centre.
std::optional<QPointF> gradientAt(BeaconSide side, const TBeaconPose &pose, QPointF pointMm)
{
    const QPointF offset = pointMm - centreOf(pose);
    if (onCentre(offset))
        return std::nullopt;
    return bearingGradient(side, offset);
}
} // namespace

QPointF bearingGradient(BeaconSide side, QPointF offset)
{
    const double squared = offset.x() * offset.x() + offset.y() * offset.y();
    return side == BeaconSide::A ? QPointF(-offset.y(), offset.x()) / squared
                                 : QPointF(offset.y(), -offset.x()) / squared;
}

double wrappedSteps(double steps)
{
    const double wrapped = std::remainder(steps, StepsPerTurn);
    return wrapped <= -HalfTurnSteps ? wrapped + StepsPerTurn : wrapped;
}

TTablePoses nominalPoses(int baselineMm)
{
    TTablePoses poses;
    poses.b.xMm = double(baselineMm);
    return poses;
}

std::optional<double> bearingSteps(BeaconSide side, const TBeaconPose &pose, QPointF pointMm)
{
    const QPointF offset = pointMm - centreOf(pose);
    if (onCentre(offset))
        return std::nullopt;
    const double along = side == BeaconSide::A ? offset.x() : -offset.x();
    return wrappedSteps(stepsOf(std::atan2(offset.y(), along)));
}

std::optional<QPointF> positionOnTable(double stepsA, double stepsB, const TTablePoses &poses)
{
    const double a = radiansOf(stepsA - poses.a.offsetSteps);
    const double b = radiansOf(stepsB - poses.b.offsetSteps);
    const QPointF alongA = directionOf(BeaconSide::A, a);
    const QPointF alongB = directionOf(BeaconSide::B, b);
    // The cross product of the two unit directions is sin(a + b); taken
    // from the sum itself it keeps its few significant digits near a half
    // turn. Unit vectors make the threshold relative: a half turn's sine
    // in doubles is some 1e-16, the nearest whole step off it some 8e-3.
    const double across = std::sin(a + b);
    if (std::abs(across) < 1e-9)
        return std::nullopt;

    // centreA + t alongA = centreB + u alongB, t and u the distances along
    // each bearing.
    const QPointF between = centreOf(poses.b) - centreOf(poses.a);
    const double t = cross(between, alongB) / across;
    const double u = cross(between, alongA) / across;
    // A crossing on a rotation centre itself is in front of both; behind
    // means behind by more than the doubles' noise.
    const double behind = -1e-9 * std::max(1.0, std::hypot(between.x(), between.y()));
    if (t < behind || u < behind)
        return std::nullopt;
    return centreOf(poses.a) + t * alongA;
}

std::optional<double> crossingAngleDeg(QPointF pointMm, const TTablePoses &poses)
{
    const QPointF fromA = pointMm - centreOf(poses.a);
    const QPointF fromB = pointMm - centreOf(poses.b);
    if (onCentre(fromA) || onCentre(fromB))
        return std::nullopt;
    // Lines, not rays: the angle between them is at most a right angle.
    const double dot = fromA.x() * fromB.x() + fromA.y() * fromB.y();
    return std::atan2(std::abs(cross(fromA, fromB)), std::abs(dot)) * 180.0 / Pi;
}

std::optional<TPredictedSpread> predictedSpread(double stepsA, double stepsB, double sdStepsA,
                                                double sdStepsB, const TTablePoses &poses)
{
    const std::optional<QPointF> position = positionOnTable(stepsA, stepsB, poses);
    if (!position)
        return std::nullopt;
    const std::optional<QPointF> gradientA = gradientAt(BeaconSide::A, poses.a, *position);
    const std::optional<QPointF> gradientB = gradientAt(BeaconSide::B, poses.b, *position);
    if (!gradientA || !gradientB)
        return std::nullopt;

    // The bearings as functions of the position have the gradients as the
    // rows of their Jacobian; the position as a function of the bearings has
    // its inverse.
    const double det = cross(*gradientA, *gradientB);
    const double scale =
        std::hypot(gradientA->x(), gradientA->y()) * std::hypot(gradientB->x(), gradientB->y());
    if (std::abs(det) <= 1e-12 * scale)
        return std::nullopt;
    const QPointF byA = QPointF(gradientB->y(), -gradientB->x()) / det;
    const QPointF byB = QPointF(-gradientA->y(), gradientA->x()) / det;

    const double varA = std::pow(radiansOf(sdStepsA), 2);
    const double varB = std::pow(radiansOf(sdStepsB), 2);
    const double xx = varA * byA.x() * byA.x() + varB * byB.x() * byB.x();
    const double yy = varA * byA.y() * byA.y() + varB * byB.y() * byB.y();
    const double xy = varA * byA.x() * byA.y() + varB * byB.x() * byB.y();
    const double largest = (xx + yy) / 2.0 + std::hypot((xx - yy) / 2.0, xy);
    // The 95 % quantile of a chi-square with two degrees of freedom.
    const double chiSquare95 = -2.0 * std::log(0.05);
    return TPredictedSpread{std::sqrt(xx), std::sqrt(yy), std::sqrt(chiSquare95 * largest)};
}

std::optional<TPredictedSpread> predictedSpreadAt(QPointF pointMm, double sdStepsA, double sdStepsB,
                                                  const TTablePoses &poses)
{
    const std::optional<double> bearingA = bearingSteps(BeaconSide::A, poses.a, pointMm);
    const std::optional<double> bearingB = bearingSteps(BeaconSide::B, poses.b, pointMm);
    if (!bearingA || !bearingB)
        return std::nullopt;
    return predictedSpread(*bearingA + poses.a.offsetSteps, *bearingB + poses.b.offsetSteps,
                           sdStepsA, sdStepsB, poses);
}

PrecisionBand precisionBandAt(QPointF pointMm, double sdStepsA, double sdStepsB,
                              const TTablePoses &poses)
{
    const std::optional<double> crossing = crossingAngleDeg(pointMm, poses);
    if (!crossing || *crossing < NearlyParallelDeg)
        return PrecisionBand::NearlyParallel;
    const std::optional<TPredictedSpread> spread =
        predictedSpreadAt(pointMm, sdStepsA, sdStepsB, poses);
    if (!spread)
        return PrecisionBand::NearlyParallel;
    const double radius = spread->radius95Mm;
    if (radius < 5.0)
        return PrecisionBand::Under5;
    if (radius < 10.0)
        return PrecisionBand::Under10;
    if (radius < 20.0)
        return PrecisionBand::Under20;
    if (radius < 50.0)
        return PrecisionBand::Under50;
    return PrecisionBand::Beyond;
}
