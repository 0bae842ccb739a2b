// SPDX-License-Identifier: MIT
#include "positioning/positionreadout.h"

#include "base/frenchdecimal.h"
#include "base/protocol.h"

#include <cmath>

namespace {
// 0.45° per step of the angle byte.
constexpr int HundredthsOfDegreePerTurn = 36000;
constexpr int HundredthsOfDegreePerStep = HundredthsOfDegreePerTurn / protocol::AngleStepsPerTurn;
static_assert(HundredthsOfDegreePerTurn % protocol::AngleStepsPerTurn == 0,
              "a step is a whole number of hundredths of a degree");
} // namespace

QString angleDegreesText(quint8 angle, QChar decimalSeparator)
{
    const int hundredths = int(angle) * HundredthsOfDegreePerStep;
    return QString::number(hundredths / 100) + decimalSeparator +
           QString::number(hundredths % 100).rightJustified(2, QLatin1Char('0'));
}

QString positionReadout(qint32 rx, qint32 ry, quint8 angleA, quint8 angleB)
{
    const QChar comma(QLatin1Char(','));
    return QStringLiteral("x = %1 px, y = %2 px — A = %3°, B = %4°")
        .arg(QString::number(rx), QString::number(ry), angleDegreesText(angleA, comma),
             angleDegreesText(angleB, comma));
}

QString millimetresReadout(QPointF mm)
{
    // Whole numbers: a coordinate that rounds to zero reads "0", never "-0".
    const auto whole = [](double value) { return QString::number(std::llround(value)); };
    return QStringLiteral("x = %1 mm, y = %2 mm").arg(whole(mm.x()), whole(mm.y()));
}

QString motionReadout(double speedMmS, std::optional<double> headingDeg)
{
    const double hundredths = std::round(speedMmS / 10.0);
    QString text = QStringLiteral("v = %1 m/s").arg(frenchDecimal(hundredths / 100.0, 2));
    if (headingDeg) {
        // 359,6° reads as 0°, not 360°.
        const long long degrees = std::llround(*headingDeg) % 360;
        text += QStringLiteral(", cap %1°").arg(degrees < 0 ? degrees + 360 : degrees);
    }
    return text;
}
