// SPDX-License-Identifier: MIT
#pragma once

#include "app/plots/TPlotWidget.h"
#include "app/plots/plotaxes.h"
#include "series/plotseries.h"

#include <QColor>

#include <functional>
#include <optional>

// How the readings in the plot's window spread over one quantity, in
// milliseconds: a bar per bin over the range most of them fall in, and the
// few beyond it counted in the corner ("Hors échelle : 2").
class THistogramPlot : public TPlotWidget
{
    Q_OBJECT

public:
    using Quantity = std::function<std::optional<double>(const TPlotSample &)>;

    // `name` names the quantity and its unit, under the horizontal axis.
    THistogramPlot(const TPlotHistory &history, TErrorHold &errors, const QString &name,
                   Quantity quantity, QWidget *parent);

    // The bins of the readings in the window now; nothing without a value.
    std::optional<THistogram> histogram() const;

    static QColor barColour();
    // The bars of `bins` in `frame`, and the count beyond them right-aligned
    // in `outsideBox`.
    static void drawBars(QPainter &painter, const TPlotAxes &frame, const THistogram &bins,
                         const QRect &outsideBox);
    // "Aucune lecture" in the frame of a histogram with no bins.
    static void drawNoReading(QPainter &painter, const TPlotAxes &frame);

protected:
    const TPlotHistory &history() const { return m_history; }
    void paintPlot(QPainter &painter, const QRect &bounds) const override;

private:
    const TPlotHistory &m_history;
    QString m_name;
    Quantity m_quantity;
};
