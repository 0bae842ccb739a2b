// SPDX-License-Identifier: MIT
// The field's geometry and the display step of a reading.
#include "app/mainform.h"

#include "base/saturate.h"

#include "positioning/TPaintBox.h"
#include "positioning/TShape.h"
#include "positioning/TTerrainPanel.h"
#include "positioning/triangulation.h"

#include <cstdlib>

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
    if (!angleA || !angleB) {
        shTarget->setVisible(false);
        PaintBox->clearLines();
        pnlTerrain->repaint();
        fieldDisplayStep(angleA, angleB, std::nullopt);
        return;
    }
    // Raises before anything on screen changes.
    const TTriangulation at = triangulate(*angleA, *angleB, FBaseline);

    shTarget->setLeft(saturatedInt32(qint64(at.Rx) + FOriginX - shTarget->Width() / 2));
    shTarget->setTop(saturatedInt32(qint64(at.Ry) + FOriginY - shTarget->Height() / 2));
    shTarget->setVisible(true);
    PaintBox->clearLines();
    pnlTerrain->repaint();
    DrawBearingLine(shBeaconA, shTarget);
    DrawBearingLine(shBeaconB, shTarget);
    fieldDisplayStep(angleA, angleB, QPoint(at.Rx, at.Ry));
}

void TMainForm::DrawBearingLine(TShape *from, TShape *to)
{
    PaintBox->addLine(from->centre(), to->centre());
}
