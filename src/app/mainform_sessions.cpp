// SPDX-License-Identifier: MIT
// Recording the traffic with the beacons as a session.
#include "app/mainform.h"

#include "app/baselinechoice.h"
#include "app/fieldextras.h"
#include "app/sessionrecorditem.h"
#include "app/tablecalibration.h"
#include "base/errors.h"
#include "settings/RzRegIniFile.h"

#include <QDateTime>

namespace {
// Where the automatic reading's period is kept.
const QString ReadingSection = QStringLiteral("Lecture");
const QString PeriodKey = QStringLiteral("PeriodMs");
} // namespace

void TMainForm::buildSessions()
{
    SessionRecordItem = new TSessionRecordItem(
        *SessionRecorder, [this] { return sessionSettings(); }, *m_errors, *this, this);
    FieldExtras->addAfterPositionLog({SessionRecordItem->action()});
}

TSessionSettings TMainForm::sessionSettings()
{
    TSessionSettings settings;
    settings.start = QDateTime::currentDateTime();
    settings.distanceMm = FieldExtras->baselineChoice().mm();
    if (const auto &calibration = FieldExtras->tableCalibration().calibration())
        settings.calibration = calibration->poses;
    // A period the store cannot give is the period's own setting's to report.
    try {
        settings.periodMs = RzRegIniFile->ReadInt(ReadingSection, PeriodKey, settings.periodMs);
    } catch (const EStoreError &) {
    }
    return settings;
}
