// SPDX-License-Identifier: MIT
#include "app/plots/TPlotsWindow.h"

#include "app/plots/TErrorPlot.h"
#include "app/plots/THistogramPlot.h"
#include "app/plots/TTimePlot.h"
#include "base/guard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <initializer_list>

namespace {
const QString Title = QStringLiteral("Tracés");
const QString SpanLabel = QStringLiteral("Durée affichée :");
const QString ReplyAName = QStringLiteral("Temps de réponse A (ms)");
const QString ReplyBName = QStringLiteral("Temps de réponse B (ms)");
const QString BetweenName = QStringLiteral("Temps entre lectures (ms)");
// Has to stay the value of the span box's first item, as the constructor applies it by hand.
constexpr double ShortSpanS = 30.0;
constexpr QSize TimePlotSize(560, 170);
constexpr QSize HistogramSize(240, 170);
constexpr QSize ErrorPlotSize(300, 170);
} // namespace

// The plots keep `history` by reference, so it has to outlive this window. Take care with the
// names: `errors` is the TErrorHold passed on to the plots, while m_errors is the plot of a run's
// errors.
TPlotsWindow::TPlotsWindow(const TPlotHistory &history, TErrorHold &errors, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_span(new QComboBox(this)),
      m_x(new TTimePlot(history, errors, TTimePlot::Coordinate::X, this)),
      m_y(new TTimePlot(history, errors, TTimePlot::Coordinate::Y, this)),
      m_replyA(new THistogramPlot(
          history, errors, ReplyAName, [](const TPlotSample &sample) { return sample.replyMsA; },
          this)),
      m_replyB(new THistogramPlot(
          history, errors, ReplyBName, [](const TPlotSample &sample) { return sample.replyMsB; },
          this)),
      m_between(new THistogramPlot(
          history, errors, BetweenName,
          [](const TPlotSample &sample) { return sample.sincePreviousMs; }, this)),
      m_errors(new TErrorPlot(errors, this))
{
    setObjectName(QStringLiteral("PlotsWindow"));
    setWindowTitle(Title);
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_span->setObjectName(QStringLiteral("cbPlotSpan"));
    m_span->setAccessibleName(SpanLabel);
    // Each item carries its span in seconds as data, which the handler below reads back; the text
    // is only for show.
    m_span->addItem(QStringLiteral("30 s"), ShortSpanS);
    m_span->addItem(QStringLiteral("5 min"), TPlotHistory::LongestWindowS);
    // The keyboard stays with the main window's commands.
    m_span->setFocusPolicy(Qt::NoFocus);

    m_x->setObjectName(QStringLiteral("plotX"));
    m_y->setObjectName(QStringLiteral("plotY"));
    m_replyA->setObjectName(QStringLiteral("plotReplyA"));
    m_replyB->setObjectName(QStringLiteral("plotReplyB"));
    m_between->setObjectName(QStringLiteral("plotBetween"));
    m_errors->setObjectName(QStringLiteral("plotErrors"));
    m_errors->setMinimumSize(ErrorPlotSize);
    // A child hidden explicitly stays hidden when its window is shown, until showRunErrors() shows
    // it.
    m_errors->hide();
    for (TTimePlot *plot : {m_x, m_y})
        plot->setMinimumSize(TimePlotSize);
    for (THistogramPlot *plot : {m_replyA, m_replyB, m_between})
        plot->setMinimumSize(HistogramSize);

    auto *span = new QHBoxLayout;
    span->addWidget(new QLabel(SpanLabel, this));
    span->addWidget(m_span);
    span->addStretch();
    auto *histograms = new QHBoxLayout;
    for (THistogramPlot *plot : {m_replyA, m_replyB, m_between})
        histograms->addWidget(plot);
    // The run's errors beside x(t) and y(t); hidden, their column takes no
    // room.
    auto *lines = m_lines = new QGridLayout(this);
    // The span box and the histograms cross both columns. The errors' plot stands in the second
    // column over the height of the two time plots, so that column can come and go without moving
    // the rows.
    lines->addLayout(span, 0, 0, 1, 2);
    lines->addWidget(m_x, 1, 0);
    lines->addWidget(m_y, 2, 0);
    lines->addWidget(m_errors, 1, 1, 2, 1);
    lines->addLayout(histograms, 3, 0, 1, 2);
    // Row 0, with the span box, keeps a stretch of 0: extra height goes to the plots.
    for (const int row : {1, 2, 3})
        lines->setRowStretch(row, 1);
    // Against the 1 that showRunErrors() gives the errors' column, this shares the width about two
    // to one, as far as the minimum sizes allow.
    lines->setColumnStretch(0, 2);
    // The errors' column takes room only while it shows.
    lines->setColumnStretch(1, 0);

    // Connected after the items are added: the first addItem() already changes the current index,
    // from -1 to 0, and would call the handler early.
    connect(m_span, &QComboBox::currentIndexChanged, this, [this](int index) {
        guard::run([&] { setWindowSeconds(m_span->itemData(index).toDouble()); });
    });
    // The plots start at 30 s too, so this only holds them to the box's first item should either
    // value change.
    setWindowSeconds(ShortSpanS);
}

// The errors' plot is left out, since it shows a whole run and not a span of time. The list's type
// is spelled out because the pointers are of two classes, from which plain braces could not deduce
// one.
void TPlotsWindow::setWindowSeconds(double seconds)
{
    for (TPlotWidget *plot :
         std::initializer_list<TPlotWidget *>{m_x, m_y, m_replyA, m_replyB, m_between})
        plot->setWindowSeconds(seconds);
}

void TPlotsWindow::followHistory()
{
    // Only the plots, and only once per reading: update() folds the
    // requests into the next paint.
    for (TPlotWidget *plot :
         std::initializer_list<TPlotWidget *>{m_x, m_y, m_replyA, m_replyB, m_between})
        plot->update();
}

void TPlotsWindow::showRunErrors(const std::vector<QPointF> &positionsMm,
                                 const std::optional<TPredictedSpread> &predicted)
{
    // Called again for each change of the run: the stretch and show() then repeat what already
    // holds, and only the data is new. The data goes first, so that the plot has it by its first
    // paint.
    m_errors->showRun(positionsMm, predicted);
    m_lines->setColumnStretch(1, 1);
    m_errors->show();
}

void TPlotsWindow::hideRunErrors()
{
    m_errors->hide();
    // A stretch left at 1 could keep room for the hidden plot.
    m_lines->setColumnStretch(1, 0);
    // An empty run without a spread replaces the ended one, once the plot is out of sight.
    m_errors->showRun({}, std::nullopt);
}
