// SPDX-License-Identifier: MIT
// Recording the traffic with the beacons as a session, and playing one back.
#include "app/mainform.h"

#include "app/fieldmenu/baselinechoice.h"
#include "app/fieldmenu/fieldextras.h"
#include "app/lines/consolefeed.h"
#include "app/precision/tablecalibration.h"
#include "app/sessions/sessionrecorditem.h"
#include "app/sessions/sessionreplay.h"
#include "app/survey/surveyview.h"
#include "base/guard.h"
#include "field/TTerrainPanel.h"
#include "link/TApdComPort.h"
#include "link/TBeaconLink.h"
#include "positioning/readingfeed.h"
#include "session/sessionrecorder.h"

#include <QDateTime>
#include <QTimer>

void TMainForm::buildSessions()
{
    m_sessionRecordItem = new TSessionRecordItem(
        *m_recorder, [this] { return sessionSettings(); }, *m_errors, *this, this);
    // Each live reading's end goes into a recording in progress.
    connect(m_feed, &TReadingFeed::published, m_recorder, [this](const TPlacedReading &placed) {
        guard::run([&] { m_recorder->readingEnded(placed.reading); });
    });
    // And where each survey point's readings start, right after the first
    // one's bytes, so that a replay knows which readings were which point's.
    connect(
        &m_fieldExtras->survey(), &TSurveyView::pointStarted, m_recorder,
        [this](int index, QPointF trueMm, int readings) {
            guard::run([&] { m_recorder->mark({index + 1, trueMm.x(), trueMm.y(), readings}); });
        });
    connect(&m_fieldExtras->survey(), &TSurveyView::surveyClosed, m_recorder,
            [this] { guard::run([this] { m_recorder->surveyClosed(); }); });
    // A played reading is published as a live one is: the calibration in
    // force now places it.
    m_sessionReplay =
        new TSessionReplay(*pnlTerrain, *m_consoleFeed, *m_errors, *this, *m_feed, this);
    // Played back only while the lines are closed; a line opened ends it.
    for (TApdComPort *port : {ApdComPortA, ApdComPortB}) {
        for (auto change : {&TApdComPort::PortOpen, &TApdComPort::PortClose})
            connect(port, change, m_sessionReplay,
                    [this] { m_sessionReplay->setLinkClosed(m_link->closed()); });
    }
    m_fieldExtras->addAfterPositionLog({m_sessionRecordItem->action(), m_sessionReplay->action()});
}

TSessionSettings TMainForm::sessionSettings()
{
    TSessionSettings settings;
    settings.start = QDateTime::currentDateTime();
    settings.distanceMm = m_fieldExtras->baselineChoice().mm();
    if (const auto &calibration = m_fieldExtras->tableCalibration().calibration())
        settings.calibration = calibration->poses;
    // The period in use, whatever the store holds.
    settings.periodMs = TimerRead->interval();
    return settings;
}
