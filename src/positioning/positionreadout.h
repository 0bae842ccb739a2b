// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QPointF>
#include <QString>
#include <QtGlobal>

#include <optional>

// The target marker's tooltip: where the target stands, in pixels from the
// centre of beacon A (x to the right, y down), and both bearings in degrees,
// in French number style whatever the user's locale:
// "x = 200 px, y = 201 px — A = 45,00°, B = 45,00°". A negative coordinate
// takes the ASCII hyphen-minus, as the position log writes it.
QString positionReadout(qint32 rx, qint32 ry, quint8 angleA, quint8 angleB);

// The tooltip's second line: the position in millimetres from beacon A,
// rounded to the millimetre, with no thousands separator and the ASCII
// hyphen-minus: "x = 1500 mm, y = -12 mm".
QString millimetresReadout(QPointF mm);

// The tracker's line: the speed in metres per second with two decimals and,
// when the target moves fast enough to have one, the heading in whole
// degrees: "v = 0,82 m/s, cap 45°", or "v = 0,05 m/s".
QString motionReadout(double speedMmS, std::optional<double> headingDeg);

// An angle byte in degrees with two decimals and the given decimal separator.
// A step is 0.45°, so the text is worked out in hundredths, exactly.
QString angleDegreesText(quint8 angle, QChar decimalSeparator);
