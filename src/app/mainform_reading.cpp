// SPDX-License-Identifier: MIT
// One position reading, handed to the reader, and its display step: the
// target placed from the two angles, or hidden.
#include "app/mainform.h"

#include "app/errorhold.h"
#include "app/fieldmenu/fieldextras.h"
#include "base/saturate.h"
#include "field/TPaintBox.h"
#include "field/TShape.h"
#include "field/TTerrainPanel.h"
#include "link/TPositionReader.h"
#include "positioning/triangulation.h"

#include <QGuiApplication>

#include <cstdlib>
#include <utility>

void TMainForm::ReadPosition()
{
    if (const std::optional<TReadingAngles> angles = PositionReader->read()) {
        m_replyTimes = {angles->replyMsA, angles->replyMsB};
        ShowPosition(angles->angleA, angles->angleB);
    }
}

void TMainForm::readingStarted()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_errors->setHolding(true);
}

void TMainForm::readingEnded()
{
    QGuiApplication::restoreOverrideCursor();
    m_errors->setHolding(false);
}

bool TMainForm::reading() const
{
    return PositionReader->reading();
}

bool TMainForm::stopRequested() const
{
    return PositionReader->stopRequested();
}

void TMainForm::setReadingDeadlineMs(int ms)
{
    PositionReader->setDeadlineMs(ms);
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
    // Taken at once: a step that fails leaves none for the next one.
    const TReplyTimes replyTimes = std::exchange(m_replyTimes, {});
    if (!angleA || !angleB) {
        shTarget->setVisible(false);
        PaintBox->clearLines();
        pnlTerrain->repaint();
        FieldExtras->shown(angleA, angleB, std::nullopt, replyTimes);
        return;
    }
    // Raises before anything on screen changes.
    const TTriangulation at = triangulate(*angleA, *angleB, FBaseline);
    // A calibration in force moves the target to where it places it.
    const QPoint placed =
        FieldExtras->calibratedPlacement(*angleA, *angleB).value_or(QPoint(at.Rx, at.Ry));

    shTarget->setLeft(saturatedInt32(qint64(placed.x()) + FOriginX - shTarget->Width() / 2));
    shTarget->setTop(saturatedInt32(qint64(placed.y()) + FOriginY - shTarget->Height() / 2));
    shTarget->setVisible(true);
    PaintBox->clearLines();
    pnlTerrain->repaint();
    DrawBearingLine(shBeaconA, shTarget);
    DrawBearingLine(shBeaconB, shTarget);
    FieldExtras->shown(angleA, angleB, placed, replyTimes);
}

void TMainForm::DrawBearingLine(TShape *from, TShape *to)
{
    PaintBox->addLine(from->centre(), to->centre());
}
