// SPDX-License-Identifier: MIT
#include "positioning/millimetres.h"

#include "base/numbers.h"
#include "base/protocol.h"

#include <cmath>

namespace {
using numbers::Pi;
constexpr int HalfTurnSteps = protocol::AngleStepsPerTurn / 2;

double radiansOf(quint8 angle)
{
    return double(angle) * 2.0 * Pi / double(protocol::AngleStepsPerTurn);
}
} // namespace

std::optional<QPointF> positionMm(quint8 angleA, quint8 angleB, int baselineMm)
{
    // Decided on the whole steps: in floating point a half turn's sine is
    // tiny but not zero, and would place the target absurdly far instead.
    // Past a half turn the bearings part into the field and their lines meet
    // behind the beacons, where no target can stand: such a point would only
    // drag a precision run's mean and spread off the field.
    const int sum = int(angleA) + int(angleB);
    if (sum == 0 || sum >= HalfTurnSteps)
        return std::nullopt;

    // tan a = y / x and tan b = y / (baseline - x), written with sines so
    // that a bearing straight into the field (90 degrees) needs no infinite
    // tangent.
    const double a = radiansOf(angleA);
    const double b = radiansOf(angleB);
    const double across = std::sin(a + b);
    const double baseline = double(baselineMm);
    return QPointF(baseline * std::sin(b) * std::cos(a) / across,
                   baseline * std::sin(a) * std::sin(b) / across);
}
