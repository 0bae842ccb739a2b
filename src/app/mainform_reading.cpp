// SPDX-License-Identifier: MIT
// One position reading, handed to the reader, and its display step: the
// reading placed once and published, and the target marker and its bearing
// lines following it.
#include "app/mainform.h"

#include "app/fieldmenu/fieldextras.h"
#include "app/fieldmenu/trackingview.h"
#include "base/saturate.h"
#include "console/qvConsole.h"
#include "field/TPaintBox.h"
#include "field/TShape.h"
#include "link/TPositionReader.h"
#include "positioning/readingfeed.h"
#include "tracking/trackingstage.h"

#include <cstdlib>

void TMainForm::ReadPosition()
{
    if (const std::optional<TReading> reading = m_reader->read())
        ShowPosition(*reading);
}

bool TMainForm::reading() const
{
    return m_reader->reading();
}

bool TMainForm::stopRequested() const
{
    return m_reader->stopRequested();
}

void TMainForm::setReadingDeadlineMs(int ms)
{
    m_reader->setDeadlineMs(ms);
}

TFieldGeometry TMainForm::fieldGeometry() const
{
    return {FBaseline, QPoint(FOriginX, FOriginY)};
}

void TMainForm::geometryBaselineStep()
{
    FBaseline = static_cast<float>(std::abs(shBeaconB->Left() - shBeaconA->Left()));
}

void TMainForm::geometryOriginStep()
{
    FOriginX = shBeaconA->Left() + shBeaconA->Width() / 2;
    FOriginY = shBeaconA->Top() + shBeaconA->Height() / 2;
}

void TMainForm::ShowPosition(std::optional<quint8> angleA, std::optional<quint8> angleB)
{
    TReading reading;
    reading.angleA = angleA;
    reading.angleB = angleB;
    ShowPosition(reading);
}

void TMainForm::ShowPosition(const TReading &reading)
{
    // The reading's lines and its place on the field are drawn in one frame.
    qvConsole->flush();
    m_feed->publish(reading);
}

void TMainForm::showTarget(const TTrackedReading &reading)
{
    const TPlacedReading &placed = reading.placed;
    if (!placed.shown)
        return;
    // The marker's old and new places and the lines' are painted once, with
    // the rest of the window, when the event loop next draws.
    PaintBox->clearLines();
    const std::optional<QPoint> filtered = m_fieldExtras->tracking().filteredPixels(reading);
    const std::optional<QPoint> at = reading.tracking ? filtered : placed.pixels;
    if (!at) {
        shTarget->setVisible(false);
        return;
    }
    shTarget->setLeft(saturatedInt32(qint64(at->x()) + FOriginX - shTarget->Width() / 2));
    shTarget->setTop(saturatedInt32(qint64(at->y()) + FOriginY - shTarget->Height() / 2));
    shTarget->setVisible(true);
    if (!reading.tracking) {
        DrawBearingLine(shBeaconA, shTarget);
        DrawBearingLine(shBeaconB, shTarget);
        return;
    }
    // The lines show what the beacons saw: they meet at the raw position,
    // away from the filtered marker.
    if (placed.pixels) {
        const QPoint raw(saturatedInt32(qint64(placed.pixels->x()) + FOriginX),
                         saturatedInt32(qint64(placed.pixels->y()) + FOriginY));
        PaintBox->addLine(shBeaconA->centre(), raw);
        PaintBox->addLine(shBeaconB->centre(), raw);
    }
}

void TMainForm::DrawBearingLine(TShape *from, TShape *to)
{
    PaintBox->addLine(from->centre(), to->centre());
}
