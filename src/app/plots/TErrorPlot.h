// SPDX-License-Identifier: MIT
#pragma once

#include "app/plots/TPlotWidget.h"
#include "positioning/tableposes.h"
#include "series/errorhistogram.h"

#include <QColor>
#include <QPointF>

#include <optional>
#include <vector>

// How far the precision run's positions fall from their mean: a bar per bin
// of distance in millimetres, and over the bars the curve the spread the
// geometry predicts would give for as many readings ("Attendu"). It shows
// the run it is handed, whatever the span of the other plots.
class TErrorPlot : public TPlotWidget
{
    Q_OBJECT

public:
    TErrorPlot(TErrorHold &errors, QWidget *parent);

    // The run's positions now, and the spread predicted for them if any.
    void showRun(const std::vector<QPointF> &positionsMm,
                 const std::optional<TPredictedSpread> &predicted);
    // Nothing without a position.
    const std::optional<TErrorHistogram> &histogram() const { return m_histogram; }

    static QColor expectedColour();

protected:
    void paintPlot(QPainter &painter, const QRect &bounds) const override;

private:
    std::optional<TErrorHistogram> m_histogram;
};
