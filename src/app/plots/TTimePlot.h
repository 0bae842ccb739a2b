// SPDX-License-Identifier: MIT
#pragma once

#include "app/plots/TPlotWidget.h"
#include "app/plots/plotaxes.h"

#include <QColor>
#include <QPointF>

class TPlotHistory;

// One coordinate of the target over time, in millimetres: the raw positions
// as dots, the tracker's as a line while it runs. The time axis ends at the
// newest reading. However many readings the window holds, each pixel
// column draws at most one stroke of each (from the lowest value that falls
// in it to the highest), so five minutes at 20 readings a second cost no
// more than the plot's width.
class TTimePlot : public TPlotWidget
{
    Q_OBJECT

public:
    enum class Coordinate { X, Y };

    TTimePlot(const TPlotHistory &history, TErrorHold &errors, Coordinate coordinate,
              QWidget *parent);

    // Where a value at a moment on the traffic clock is drawn, in the
    // widget's pixels, as the plot stands now.
    QPointF pixelAt(double timeS, double valueMm) const;

    static QColor rawColour();
    static QColor filteredColour();

protected:
    const TPlotHistory &history() const { return m_history; }
    void paintPlot(QPainter &painter, const QRect &bounds) const override;

private:
    const TPlotHistory &m_history;
    // The frame for `bounds` and the moment the time axis ends at.
    TPlotAxes axes(const QRect &bounds, double *endS) const;
    double value(const QPointF &mm) const;

    Coordinate m_coordinate;
};
