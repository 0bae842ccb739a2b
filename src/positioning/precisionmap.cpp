// SPDX-License-Identifier: MIT
#include "positioning/precisionmap.h"

PrecisionBand precisionMapCellBand(const TPrecisionMapFrame &frame, int left, int top,
                                   double sdStepsA, double sdStepsB, const TTablePoses &poses)
{
    const QPointF centrePx(left + PrecisionMapCellPx / 2.0, top + PrecisionMapCellPx / 2.0);
    const QPointF mm = (centrePx - frame.originPx) / frame.pixelsPerMm;
    return precisionBandAt(mm, sdStepsA, sdStepsB, poses);
}

QString precisionBandText(PrecisionBand band)
{
    switch (band) {
    case PrecisionBand::Under5:
        return QStringLiteral("< 5 mm");
    case PrecisionBand::Under10:
        return QStringLiteral("5 à 10 mm");
    case PrecisionBand::Under20:
        return QStringLiteral("10 à 20 mm");
    case PrecisionBand::Under50:
        return QStringLiteral("20 à 50 mm");
    case PrecisionBand::Beyond:
        return QStringLiteral("≥ 50 mm");
    case PrecisionBand::NearlyParallel:
        return QStringLiteral("Relèvements presque parallèles");
    }
    return {};
}
