// SPDX-License-Identifier: MIT
#include "positioning/precisiontext.h"

#include "base/protocol.h"

#include <QLocale>

#include <cmath>

namespace {

const QString NoValue = QStringLiteral("—");
constexpr double DegreesPerStep = 360.0 / protocol::AngleStepsPerTurn;

QString mm(double value)
{
    return frenchDecimal(value, 1);
}

QString xyText(QPointF point)
{
    return QStringLiteral("x = %1 mm, y = %2 mm").arg(mm(point.x()), mm(point.y()));
}

QString stepsText(double steps)
{
    return QStringLiteral("%1 pas (%2°)")
        .arg(frenchDecimal(steps, 2), frenchDecimal(steps * DegreesPerStep, 2));
}

// Whole degrees: the direction of a spread of a few readings is no finer.
QString directionText(double degrees)
{
    int whole = int(std::lround(degrees));
    // The axis at -90 is the one at 90.
    if (whole == -90)
        whole = 90;
    return QString::number(whole) + QStringLiteral("°");
}

// The beacons' poses read as the operator writes them on paper: the minus
// sign for negatives, and the offset's sign even when it is a plus.
QString signedDecimal(double value, int decimals, bool plusSign)
{
    QString text = frenchDecimal(value, decimals);
    if (text.startsWith(QLatin1Char('-')))
        text.replace(0, 1, QChar(0x2212));
    else if (plusSign && text != frenchDecimal(0.0, decimals))
        text.prepend(QLatin1Char('+'));
    return text;
}

} // namespace

QStringList precisionLines(const PrecisionSummary &summary)
{
    QStringList lines;
    lines << QStringLiteral("Lectures : %1").arg(summary.count);
    lines << QStringLiteral("Moyenne : ") + (summary.meanMm ? xyText(*summary.meanMm) : NoValue);
    lines << QStringLiteral("Écart type : ") + (summary.sdMm ? xyText(*summary.sdMm) : NoValue);
    const QString ellipse = summary.ellipse ? QStringLiteral("%1 mm × %2 mm, %3")
                                                  .arg(mm(summary.ellipse->longAxisMm),
                                                       mm(summary.ellipse->shortAxisMm),
                                                       directionText(summary.ellipse->angleDeg))
                                            : NoValue;
    lines << QStringLiteral("Ellipse à 95 % : ") + ellipse;
    const QString angles =
        summary.sdStepsA && summary.sdStepsB
            ? QStringLiteral("A σ = %1, B σ = %2")
                  .arg(stepsText(*summary.sdStepsA), stepsText(*summary.sdStepsB))
            : NoValue;
    lines << QStringLiteral("Angles : ") + angles;
    return lines;
}

QString expectedSpreadLine(const std::optional<TPredictedSpread> &spread)
{
    return QStringLiteral("Attendu : ") +
           (spread
                ? QStringLiteral("x = %1 mm, y = %2 mm").arg(mm(spread->sdXMm), mm(spread->sdYMm))
                : NoValue);
}

std::optional<TPredictedSpread> expectedSpread(const PrecisionSummary &summary,
                                               const TTablePoses &poses)
{
    const PredictionSpread spread = predictionSpread(summary);
    if (!summary.meanStepsA || !summary.meanStepsB || !spread.measured)
        return std::nullopt;
    return predictedSpread(*summary.meanStepsA, *summary.meanStepsB, spread.sdStepsA,
                           spread.sdStepsB, poses);
}

QString calibrationPointsLine(int count)
{
    return QStringLiteral("Points d'étalonnage : %1").arg(count);
}

QStringList calibrationLines(const TCalibration &calibration)
{
    const auto beaconLine = [](QChar letter, const TBeaconPose &pose) {
        return QStringLiteral("Balise %1 : x = %2 mm, y = %3 mm, décalage %4 pas")
            .arg(letter, signedDecimal(pose.xMm, 0, false), signedDecimal(pose.yMm, 0, false),
                 signedDecimal(pose.offsetSteps, 2, true));
    };
    return {beaconLine(QLatin1Char('A'), calibration.poses.a),
            beaconLine(QLatin1Char('B'), calibration.poses.b),
            QStringLiteral("Résidu : %1 pas").arg(frenchDecimal(calibration.residualSteps, 2))};
}

QString truePositionLine(QPointF trueMm)
{
    return QStringLiteral("Position réelle : ") + xyText(trueMm);
}

QString biasLine(const BiasRms &bias)
{
    return QStringLiteral("Biais : %1 mm — erreur quadratique : %2 mm")
        .arg(mm(bias.biasMm), mm(bias.rmsMm));
}

std::optional<double> millimetresFromText(const QString &text)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
