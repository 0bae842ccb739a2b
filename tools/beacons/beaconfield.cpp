// SPDX-License-Identifier: MIT
#include "beaconfield.h"

#include "base/protocol.h"
#include "settings/baselinesetting.h"

#include <algorithm>
#include <cmath>

namespace beacons {

namespace {
constexpr double Pi = 3.14159265358979323846;
constexpr double LoopCentreX = 0.5;
constexpr double LoopCentreY = 0.6;
constexpr double LoopRadiusX = 0.3;
constexpr double LoopRadiusY = 0.25;
} // namespace

QPointF TableLayout::onTable(FieldPoint point) const
{
    return {point.x * fieldUnitMm(), point.y * fieldUnitMm()};
}

FieldPoint TableLayout::inField(QPointF pointMm) const
{
    return {pointMm.x() / fieldUnitMm(), pointMm.y() / fieldUnitMm()};
}

TableLayout nominalTable()
{
    return {TablePose{0.0, 0.0, 0.0}, TablePose{double(baselinemm::Default), 0.0, 0.0}};
}

quint8 angleByteFor(Side side, const TablePose &pose, QPointF target, double noiseSteps)
{
    // B counts from -x, so it looks along the edge the other way.
    const double along = side == Side::A ? target.x() - pose.x : pose.x - target.x();
    const double radians = std::atan2(target.y() - pose.y, along);
    // Adding a zero scatter leaves the sum as it was, to the bit.
    const double steps = std::round(radians / (2 * Pi) * protocol::AngleStepsPerTurn +
                                    pose.offsetSteps + noiseSteps);
    // A point or pose given as NaN has no bearing, and NaN must not reach the cast.
    if (std::isnan(steps))
        return 0;
    return static_cast<quint8>(std::clamp(steps, 0.0, double(beacons::LargestAngle)));
}

quint8 angleByteFor(Side side, FieldPoint target, double noiseSteps)
{
    // The field is a table one unit long: the same arithmetic, to the bit.
    const TablePose pose{side == Side::A ? 0.0 : 1.0, 0.0, 0.0};
    return angleByteFor(side, pose, QPointF(target.x, target.y), noiseSteps);
}

quint8 shiftedAngle(quint8 angle, int offset)
{
    return static_cast<quint8>(std::clamp(int(angle) + offset, 0, int(beacons::LargestAngle)));
}

FieldPoint loopPosition(qint64 elapsedMs)
{
    const double turn = double(elapsedMs % LoopPeriodMs) / double(LoopPeriodMs);
    return {LoopCentreX + LoopRadiusX * std::cos(2 * Pi * turn),
            LoopCentreY + LoopRadiusY * std::sin(2 * Pi * turn)};
}

QByteArray burstBytes(int count)
{
    // 167 is odd, so i * 167 runs through all 256 values before repeating.
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 167 + 89) & 0xFF);
    return bytes;
}

} // namespace beacons
