// SPDX-License-Identifier: MIT
#include "targetpath.h"
#include "targetcommand.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace beacons {

namespace {

// Reads a path from its text and, quite apart from that, works out where a target on such a path
// stands at a given time. parseMovingPath splits off the shape's name, has numbersOf read exactly
// the numbers that shape takes, and refuses a radius or stay not above 0 and two ends at one
// point. pathPoint holds the time to 0 or later and hands it to the function for the shape.
// Nothing is kept between calls, so a path and a time give the same point in whatever order they
// are asked.
QPointF circlePoint(const MovingPath &path, double seconds)
{
    // Distance run over radius is the angle: 1000 mm/s for 1 s on a radius of 500 mm makes 2
    // radians. The radius must not be 0 here; parseMovingPath sees to that for paths read from
    // text.
    const double radians = path.speedMmS * seconds / path.radiusMm;
    return path.first + path.radiusMm * QPointF(std::cos(radians), std::sin(radians));
}

QPointF linePoint(const MovingPath &path, double seconds)
{
    const QPointF way = path.second - path.first;
    const double length = std::hypot(way.x(), way.y());
    // A MovingPath filled in by hand can have equal ends, which would make both divisors below 0
    // and the point NaN.
    if (length <= 0.0)
        return path.first;
    // A lap runs there and back: past the far end the target comes back.
    const double intoLap = std::fmod(path.speedMmS * seconds, 2.0 * length);
    // Over 300 mm at 1000 mm/s, 0.4 s is 400 mm into a lap of 600, so the target is 200 mm from
    // the first end, on its way back.
    const double along = intoLap <= length ? intoLap : 2.0 * length - intoLap;
    return path.first + way * (along / length);
}

QPointF jumpPoint(const MovingPath &path, double seconds)
{
    // Whole stays completed; an even count means the first point. With stays of 2 s, 5 s gives 2
    // and the first point, while exactly 2 s gives 1 and already the second.
    const double stays = std::floor(seconds / path.jumpSeconds);
    return std::fmod(stays, 2.0) == 0.0 ? path.first : path.second;
}

// The numbers after "name:", as many as `count`, each finite.
std::optional<std::vector<double>> numbersOf(const QString &text, int count)
{
    // Empty parts are kept, so "1,2," counts as three parts and empty text as one.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return std::nullopt;
    std::vector<double> numbers;
    for (const QString &part : parts) {
        const std::optional<double> number = parseNumber(part);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}
} // namespace

QPointF pathPoint(const MovingPath &path, double seconds)
{
    // NaN fails this test too, and stands at the start.
    if (!(seconds > 0.0))
        seconds = 0.0;
    switch (path.shape) {
    case MovingPath::Shape::Circle:
        return circlePoint(path, seconds);
    case MovingPath::Shape::Line:
        return linePoint(path, seconds);
    case MovingPath::Shape::Jump:
        return jumpPoint(path, seconds);
    }
    return path.first;
}

ParsedPath parseMovingPath(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Without a colon left(-1) yields the whole text, so a bare "circle" is still known as a
    // circle and gets the message saying which numbers it takes.
    const QString shape = text.left(colon);
    const QString numbers = colon < 0 ? QString() : text.mid(colon + 1);
    MovingPath path;
    if (shape == QLatin1String("circle")) {
        const auto circle = numbersOf(numbers, 3);
        if (!circle)
            return {std::nullopt,
                    QStringLiteral("circle takes CX,CY,R, three numbers of millimetres")};
        if (!((*circle)[2] > 0.0))
            return {std::nullopt, QStringLiteral("a circle's radius must be above 0 mm")};
        path.shape = MovingPath::Shape::Circle;
        path.first = {(*circle)[0], (*circle)[1]};
        path.radiusMm = (*circle)[2];
        return {path, QString()};
    }
    if (shape == QLatin1String("line") || shape == QLatin1String("jump")) {
        const bool jump = shape == QLatin1String("jump");
        const auto ends = numbersOf(numbers, jump ? 5 : 4);
        if (!ends)
            return {std::nullopt,
                    jump ? QStringLiteral("jump takes X1,Y1,X2,Y2,N: four numbers of "
                                          "millimetres and the seconds at each point")
                         : QStringLiteral("line takes X1,Y1,X2,Y2, four numbers of millimetres")};
        path.shape = jump ? MovingPath::Shape::Jump : MovingPath::Shape::Line;
        path.first = {(*ends)[0], (*ends)[1]};
        path.second = {(*ends)[2], (*ends)[3]};
        // Exactly the same point; QPointF's == forgives a little.
        if (path.first.x() == path.second.x() && path.first.y() == path.second.y())
            return {std::nullopt, QStringLiteral("the %1's two points must differ").arg(shape)};
        if (jump) {
            path.jumpSeconds = (*ends)[4];
            if (!(path.jumpSeconds > 0.0))
                return {std::nullopt,
                        QStringLiteral("a jump's seconds at each point must be above 0")};
        }
        return {path, QString()};
    }
    return {std::nullopt, QStringLiteral("not a path: fixed, loop, circle:CX,CY,R, "
                                         "line:X1,Y1,X2,Y2 or jump:X1,Y1,X2,Y2,N")};
}

} // namespace beacons
