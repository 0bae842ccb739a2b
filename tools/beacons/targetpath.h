// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <QString>

#include <optional>

// The paths a target follows on the table, in millimetres, as time goes on.
namespace beacons {

// 1 m/s, and a bound no target on a table comes near.
inline constexpr double DefaultPathSpeedMmS = 1000.0;
inline constexpr double MaxPathSpeedMmS = 1000.0 * 1000.0;

// A target moving on the table:
//   circle  around `first` at `radiusMm`, counter-clockwise (from +x towards
//           +y, into the field), from the point at angle 0, (CX + R, CY);
//   line    from `first` to `second` and back again, and so on;
//   jump    `jumpSeconds` at `first`, then as long at `second`, and so on,
//           with no way between them: `speedMmS` plays no part.
struct MovingPath
{
    enum class Shape { Circle, Line, Jump };

    Shape shape = Shape::Circle;
    QPointF first;
    QPointF second;
    double radiusMm = 0.0;
    double jumpSeconds = 0.0;
    double speedMmS = DefaultPathSpeedMmS;
};

// Where a target on `path` stands `seconds` after the path's start. Before
// the start it stands at the path's first point.
QPointF pathPoint(const MovingPath &path, double seconds);

// "circle:CX,CY,R", "line:X1,Y1,X2,Y2" or "jump:X1,Y1,X2,Y2,N", numbers with
// a decimal point; unset with `error` saying why when the text is none of
// them. The speed stays the default.
struct ParsedPath
{
    std::optional<MovingPath> path;
    QString error;
};
ParsedPath parseMovingPath(const QString &text);

} // namespace beacons
