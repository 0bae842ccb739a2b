// SPDX-License-Identifier: MIT
#include "positioning/calibration.h"

#include "base/numbers.h"
#include "base/protocol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {
using numbers::Pi;
constexpr double StepsPerTurn = double(protocol::AngleStepsPerTurn);
constexpr double StepsPerRadian = StepsPerTurn / (2.0 * Pi);

// Nearer than this to the edge between the beacons, or to a rotation
// centre, a point is taken to be on it: the table is not measured finer.
constexpr double OnTheSpotMm = 1.0;
// The fit stops when a step moves the pose by less than this, in
// millimetres and in steps.
constexpr double ConvergedStep = 1e-9;
constexpr int MaxTrials = 1000;
// Below this smallest singular value of the Jacobian, its columns scaled
// to unit length, some change of the pose leaves the angles as they are,
// or nearly: points on a line of sight or on a circle through the beacon
// give the doubles' noise. Three points in a row across the table give
// some 5e-2, spread over it 1e-1 to 3e-1; at 1e-2 whole-step rounding
// alone would move the beacon by tens of centimetres.
constexpr double UndeterminedBelow = 1e-2;

const QString NoPointText = QStringLiteral("Aucun point d'étalonnage.");
const QString NotANumberText =
    QStringLiteral("Le point %1 a une lecture ou une position qui n'est pas un nombre.");
const QString OnCentreText =
    QStringLiteral("Le point %1 est sur le centre de rotation de la balise %2 : elle ne peut pas "
                   "le viser, il ne fixe rien. Placez-le ailleurs sur la table.");
const QString OnEdgeText =
    QStringLiteral("Le point %1 est sur le bord entre les balises : les deux balises le voient "
                   "le long du bord, il ne fixe rien. Éloignez-le du bord.");
const QString DistanceUndeterminedText = QStringLiteral(
    "Les points 1 et 2 ne fixent pas la distance entre les balises : ils sont sur un cercle "
    "tangent au bord en la balise B (par exemple à même distance du bord, de part et d'autre "
    "d'elle), où déplacer B le long du bord change les deux angles d'autant, comme le ferait un "
    "décalage de ses angles. Ajoutez un point ailleurs sur la table.");
const QString PoseUndeterminedText = QStringLiteral(
    "Les points ne fixent pas la pose de la balise %1 : ils sont sur une même ligne de visée, ou "
    "sur un cercle qui passe par la balise, ou presque. Ajoutez un point ailleurs sur la table.");
const QString NotConvergingText =
    QStringLiteral("L'ajustement ne converge pas : les angles de la balise %1 ne s'accordent avec "
                   "aucune pose. Vérifiez les points et leurs lectures.");

QString nameOf(BeaconSide side)
{
    return side == BeaconSide::A ? QStringLiteral("A") : QStringLiteral("B");
}

// What one beacon read for a point.
struct Sighting
{
    QPointF pointMm;
    double reading;
};

std::vector<Sighting> sightingsOf(BeaconSide side, const std::vector<TCalibrationPoint> &points)
{
    std::vector<Sighting> sightings;
    sightings.reserve(points.size());
    for (const TCalibrationPoint &point : points)
        sightings.push_back({point.trueMm, side == BeaconSide::A ? point.stepsA : point.stepsB});
    return sightings;
}

// The reading less what the pose foresees. Nothing for a point on the
// rotation centre.
std::optional<double> residualOf(BeaconSide side, const TBeaconPose &pose, const Sighting &sighting)
{
    const std::optional<double> bearing = bearingSteps(side, pose, sighting.pointMm);
    if (!bearing)
        return std::nullopt;
    return wrappedSteps(sighting.reading - *bearing - pose.offsetSteps);
}

// The mean of angles near one another, in steps: taken about the first, so
// that readings either side of a half turn average to it, not to zero.
double meanSteps(const std::vector<double> &steps)
{
    double sum = 0.0;
    for (const double each : steps)
        sum += wrappedSteps(each - steps.front());
    return wrappedSteps(steps.front() + sum / double(steps.size()));
}

// A beacon's unknowns: x, y and the offset, or x and the offset with y
// held, for B on the edge.
struct Unknowns
{
    std::array<double, 3> values{};
    int count = 3;
};

TBeaconPose poseOf(const Unknowns &unknowns, double heldYMm)
{
    if (unknowns.count == 3)
        return TBeaconPose{unknowns.values[0], unknowns.values[1], unknowns.values[2]};
    return TBeaconPose{unknowns.values[0], heldYMm, unknowns.values[1]};
}

// The residuals at a pose and how they move with each unknown.
struct Linearised
{
    std::vector<double> residuals;
    std::vector<std::array<double, 3>> rows;
    double cost = 0.0;
};

std::optional<Linearised> linearise(BeaconSide side, const std::vector<Sighting> &sightings,
                                    const TBeaconPose &pose, int count)
{
    Linearised at;
    for (const Sighting &sighting : sightings) {
        const std::optional<double> residual = residualOf(side, pose, sighting);
        if (!residual)
            return std::nullopt;
        const double dx = sighting.pointMm.x() - pose.xMm;
        const double dy = sighting.pointMm.y() - pose.yMm;
        const double squared = dx * dx + dy * dy;
        // How the residual, in steps, moves as the beacon moves along x and
        // along y; B counts from -x, so its bearing turns the other way.
        const double sign = side == BeaconSide::A ? 1.0 : -1.0;
        const double byX = -StepsPerRadian * sign * dy / squared;
        const double byY = StepsPerRadian * sign * dx / squared;
        at.residuals.push_back(*residual);
        at.rows.push_back(count == 3 ? std::array<double, 3>{byX, byY, -1.0}
                                     : std::array<double, 3>{byX, -1.0, 0.0});
        at.cost += *residual * *residual;
    }
    return at;
}

// Solves a small system by Gaussian elimination with partial pivoting;
// nothing when it is singular.
std::optional<std::array<double, 3>> solved(std::array<std::array<double, 3>, 3> matrix,
                                            std::array<double, 3> rhs, int count)
{
    for (int column = 0; column < count; ++column) {
        int pivot = column;
        for (int row = column + 1; row < count; ++row) {
            if (std::abs(matrix[row][column]) > std::abs(matrix[pivot][column]))
                pivot = row;
        }
        if (matrix[pivot][column] == 0.0)
            return std::nullopt;
        std::swap(matrix[pivot], matrix[column]);
        std::swap(rhs[pivot], rhs[column]);
        for (int row = column + 1; row < count; ++row) {
            const double factor = matrix[row][column] / matrix[column][column];
            for (int k = column; k < count; ++k)
                matrix[row][k] -= factor * matrix[column][k];
            rhs[row] -= factor * rhs[column];
        }
    }
    std::array<double, 3> solution{};
    for (int row = count - 1; row >= 0; --row) {
        double sum = rhs[row];
        for (int k = row + 1; k < count; ++k)
            sum -= matrix[row][k] * solution[k];
        solution[row] = sum / matrix[row][row];
    }
    return solution;
}

// The smallest singular value of the Jacobian with its columns scaled to
// unit length, so that millimetres and steps weigh alike: one-sided Jacobi
// rotations make the columns orthogonal, their lengths are then the
// singular values. Taken on the Jacobian itself, not on its normal
// equations, whose squaring would leave half the digits.
double smallestScaledSingularValue(const std::vector<std::array<double, 3>> &rows, int count)
{
    std::vector<std::array<double, 3>> columns(rows.size());
    for (int column = 0; column < count; ++column) {
        double length = 0.0;
        for (const auto &row : rows)
            length += row[column] * row[column];
        length = std::sqrt(length);
        if (length == 0.0)
            return 0.0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            columns[i][column] = rows[i][column] / length;
    }
    for (int sweep = 0; sweep < 60; ++sweep) {
        bool rotated = false;
        for (int p = 0; p < count; ++p) {
            for (int q = p + 1; q < count; ++q) {
                double alpha = 0.0;
                double beta = 0.0;
                double gamma = 0.0;
                for (const auto &row : columns) {
                    alpha += row[p] * row[p];
                    beta += row[q] * row[q];
                    gamma += row[p] * row[q];
                }
                if (std::abs(gamma) <= 1e-15 * std::sqrt(alpha * beta))
                    continue;
                rotated = true;
                const double zeta = (beta - alpha) / (2.0 * gamma);
                const double t =
                    std::copysign(1.0, zeta) / (std::abs(zeta) + std::hypot(1.0, zeta));
                const double c = 1.0 / std::hypot(1.0, t);
                const double s = c * t;
                for (auto &row : columns) {
                    const double first = row[p];
                    row[p] = c * first - s * row[q];
                    row[q] = s * first + c * row[q];
                }
            }
        }
        if (!rotated)
            break;
    }
    double smallest = std::numeric_limits<double>::infinity();
    for (int column = 0; column < count; ++column) {
        double length = 0.0;
        for (const auto &row : columns)
            length += row[column] * row[column];
        smallest = std::min(smallest, std::sqrt(length));
    }
    return smallest;
}

struct BeaconFit
{
    TBeaconPose pose;
    bool converged = false;
    bool determined = false;
};

// Levenberg-Marquardt on one beacon's residuals in steps, from `start`.
BeaconFit fitBeacon(BeaconSide side, const std::vector<Sighting> &sightings,
                    const TBeaconPose &start, int count)
{
    Unknowns unknowns;
    unknowns.count = count;
    unknowns.values = count == 3 ? std::array<double, 3>{start.xMm, start.yMm, start.offsetSteps}
                                 : std::array<double, 3>{start.xMm, start.offsetSteps, 0.0};
    BeaconFit fit;
    std::optional<Linearised> at = linearise(side, sightings, start, count);
    if (!at)
        return fit;

    double damping = 1e-3;
    for (int trial = 0; trial < MaxTrials && !fit.converged; ++trial) {
        std::array<std::array<double, 3>, 3> normal{};
        std::array<double, 3> gradient{};
        for (std::size_t i = 0; i < at->rows.size(); ++i) {
            for (int j = 0; j < count; ++j) {
                gradient[j] -= at->rows[i][j] * at->residuals[i];
                for (int k = 0; k < count; ++k)
                    normal[j][k] += at->rows[i][j] * at->rows[i][k];
            }
        }
        double largestDiagonal = 0.0;
        for (int j = 0; j < count; ++j)
            largestDiagonal = std::max(largestDiagonal, normal[j][j]);
        for (int j = 0; j < count; ++j)
            normal[j][j] += damping * std::max(normal[j][j], 1e-12 * largestDiagonal);

        const std::optional<std::array<double, 3>> step = solved(normal, gradient, count);
        if (!step) {
            damping *= 10.0;
            continue;
        }
        bool small = true;
        Unknowns next = unknowns;
        for (int j = 0; j < count; ++j) {
            small = small && std::abs((*step)[j]) < ConvergedStep;
            next.values[j] += (*step)[j];
        }
        const std::optional<Linearised> there =
            linearise(side, sightings, poseOf(next, start.yMm), count);
        if (there && there->cost < at->cost) {
            unknowns = next;
            at = there;
            damping = std::max(damping / 10.0, 1e-12);
        } else {
            damping *= 10.0;
        }
        // A step that small, taken or refused as no better, leaves the cost
        // as low as the doubles can tell.
        fit.converged = small;
    }
    fit.pose = poseOf(unknowns, start.yMm);
    fit.pose.offsetSteps = wrappedSteps(fit.pose.offsetSteps);
    fit.determined = smallestScaledSingularValue(at->rows, count) >= UndeterminedBelow;
    return fit;
}

TCalibrationFit refused(const QString &why)
{
    TCalibrationFit fit;
    fit.refusal = why;
    return fit;
}

// Why a point cannot take part, judged on the nominal poses; empty when it
// can.
QString pointRefusal(int number, const TCalibrationPoint &point, const TTablePoses &nominal)
{
    const double x = point.trueMm.x();
    const double y = point.trueMm.y();
    if (!std::isfinite(point.stepsA) || !std::isfinite(point.stepsB) || !std::isfinite(x) ||
        !std::isfinite(y))
        return NotANumberText.arg(number);
    for (const BeaconSide side : {BeaconSide::A, BeaconSide::B}) {
        const TBeaconPose &pose = side == BeaconSide::A ? nominal.a : nominal.b;
        if (std::hypot(x - pose.xMm, y - pose.yMm) < OnTheSpotMm)
            return OnCentreText.arg(number).arg(nameOf(side));
    }
    if (std::abs(y) < OnTheSpotMm && x >= nominal.a.xMm && x <= nominal.b.xMm)
        return OnEdgeText.arg(number);
    return QString();
}

std::vector<double> residualsOf(BeaconSide side, const TBeaconPose &pose,
                                const std::vector<Sighting> &sightings)
{
    std::vector<double> residuals;
    for (const Sighting &sighting : sightings)
        residuals.push_back(residualOf(side, pose, sighting).value_or(0.0));
    return residuals;
}
} // namespace

TCalibrationFit fitCalibration(const std::vector<TCalibrationPoint> &points, int baselineMm)
{
    if (points.empty())
        return refused(NoPointText);
    const TTablePoses nominal = nominalPoses(baselineMm);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QString why = pointRefusal(int(i) + 1, points[i], nominal);
        if (!why.isEmpty())
            return refused(why);
    }

    const std::vector<Sighting> byA = sightingsOf(BeaconSide::A, points);
    const std::vector<Sighting> byB = sightingsOf(BeaconSide::B, points);
    // The offsets that the nominal poses leave: the whole answer for one
    // point, where each fit starts from otherwise.
    TTablePoses poses = nominal;
    poses.a.offsetSteps = meanSteps(residualsOf(BeaconSide::A, nominal.a, byA));
    poses.b.offsetSteps = meanSteps(residualsOf(BeaconSide::B, nominal.b, byB));

    if (points.size() == 2) {
        const BeaconFit b = fitBeacon(BeaconSide::B, byB, poses.b, 2);
        if (!b.determined)
            return refused(DistanceUndeterminedText);
        if (!b.converged)
            return refused(NotConvergingText.arg(nameOf(BeaconSide::B)));
        poses.b = b.pose;
    } else if (points.size() > 2) {
        for (const BeaconSide side : {BeaconSide::A, BeaconSide::B}) {
            TBeaconPose &pose = side == BeaconSide::A ? poses.a : poses.b;
            const BeaconFit fit = fitBeacon(side, side == BeaconSide::A ? byA : byB, pose, 3);
            if (!fit.determined)
                return refused(PoseUndeterminedText.arg(nameOf(side)));
            if (!fit.converged)
                return refused(NotConvergingText.arg(nameOf(side)));
            pose = fit.pose;
        }
    }

    double sumOfSquares = 0.0;
    for (const double residual : residualsOf(BeaconSide::A, poses.a, byA))
        sumOfSquares += residual * residual;
    for (const double residual : residualsOf(BeaconSide::B, poses.b, byB))
        sumOfSquares += residual * residual;

    TCalibration calibration;
    calibration.poses = poses;
    calibration.pointCount = int(points.size());
    calibration.residualSteps = std::sqrt(sumOfSquares / (2.0 * double(points.size())));
    TCalibrationFit fit;
    fit.calibration = calibration;
    return fit;
}
