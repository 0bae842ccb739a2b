// SPDX-License-Identifier: MIT
#include "settings/calibrationsetting.h"

#include "base/errors.h"
#include "settings/RzRegIniFile.h"
#include "settings/baselinesetting.h"
#include "settings/decimaltext.h"
#include "settings/settingsnames.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace {

using namespace settingsnames;

const QString UnreadableText =
    QStringLiteral("L'étalonnage enregistré est illisible : les balises reprennent leur place "
                   "nominale.");

// Bounds no beacon set on a table comes near: a stored pose beyond them was
// edited by hand or damaged, and would throw every position off the field,
// or put them all at one point.

// A rotation centre stands within this of the largest table the distance
// allows, on either axis.
constexpr double TableReachMm = 10000.0;
constexpr double LowestCentreMm = -TableReachMm;
constexpr double HighestCentreMm = double(baselinemm::Maximum) + TableReachMm;
// A beacon turned on its axis by a few steps, never by tens.
constexpr double LargestOffsetSteps = 50.0;
// Two rotation centres nearer than this leave no baseline to triangulate on.
constexpr double NearestCentresMm = 1.0;

bool centreOnTable(const TBeaconPose &pose)
{
    const auto within = [](double mm) { return mm >= LowestCentreMm && mm <= HighestCentreMm; };
    return within(pose.xMm) && within(pose.yMm);
}

bool posesPlausible(const TTablePoses &poses)
{
    return centreOnTable(poses.a) && centreOnTable(poses.b) &&
           std::abs(poses.a.offsetSteps) <= LargestOffsetSteps &&
           std::abs(poses.b.offsetSteps) <= LargestOffsetSteps &&
           std::hypot(poses.b.xMm - poses.a.xMm, poses.b.yMm - poses.a.yMm) >= NearestCentresMm;
}

struct NumberField
{
    QLatin1StringView key;
    double *value;
};

// Every figure of a calibration but its number of points, by key.
std::array<NumberField, 7> numberFields(TCalibration &calibration)
{
    TTablePoses &poses = calibration.poses;
    return {{{KeyBeaconAX, &poses.a.xMm},
             {KeyBeaconAY, &poses.a.yMm},
             {KeyBeaconAOffset, &poses.a.offsetSteps},
             {KeyBeaconBX, &poses.b.xMm},
             {KeyBeaconBY, &poses.b.yMm},
             {KeyBeaconBOffset, &poses.b.offsetSteps},
             {KeyResidual, &calibration.residualSteps}}};
}

} // namespace

const std::optional<TCalibration> &TCalibrationSetting::calibration()
{
    if (!m_read) {
        // Held before the read, so an unreadable calibration is reported once.
        m_read = true;
        m_calibration = readStored();
    }
    return m_calibration;
}

std::optional<TCalibration> TCalibrationSetting::readStored()
{
    const QString section(SectionCalibration);
    const qint32 points = m_store.ReadInt(section, QString(KeyCalibrationPoints), 0);
    if (points <= 0)
        return std::nullopt;
    TCalibration stored;
    stored.pointCount = points;
    for (const NumberField &field : numberFields(stored)) {
        const std::optional<double> value =
            settingsDecimal(m_store.ReadString(section, QString(field.key), {}));
        if (!value)
            throw EStoreError(UnreadableText);
        *field.value = *value;
    }
    if (!posesPlausible(stored.poses))
        throw EStoreError(UnreadableText);
    return stored;
}

void TCalibrationSetting::set(const TCalibration &calibration)
{
    m_read = true;
    m_calibration = calibration;
    const QString section(SectionCalibration);
    const QLocale c = QLocale::c();
    // The count goes first and comes back last: a calibration cut short by
    // a refused write reads as none, never as half the old one.
    m_store.DeleteKey(section, QString(KeyCalibrationPoints));
    TCalibration written = calibration;
    for (const NumberField &field : numberFields(written))
        m_store.WriteString(section, QString(field.key), c.toString(*field.value, 'g', 17));
    m_store.WriteInt(section, QString(KeyCalibrationPoints), calibration.pointCount);
}

void TCalibrationSetting::forget()
{
    m_read = true;
    m_calibration.reset();
    m_store.DeleteKey(QString(SectionCalibration), QString(KeyCalibrationPoints));
}
