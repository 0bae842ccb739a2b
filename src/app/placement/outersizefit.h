// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// A window's frame is often unknown until the window is on screen (under X11
// the window manager adds it after mapping). A placement restored before that
// gives the client the whole outer size; this watcher takes the frame off
// again once its margins are known, so that the outer size ends up as stored.
// It acts once, only while the window still has the size it was given, and
// goes away after that or when the window is hidden.
class OuterSizeFit : public QObject
{
public:
    // outer: the rectangle applied; marginsUsed: the margins taken off it then;
    // fitted: the directions whose extent came from the store (the others are
    // the window's own and stay as they are).
    OuterSizeFit(QWidget *window, const QRect &outer, const QMargins &marginsUsed,
                 Qt::Orientations fitted);

    // True while the window's normal rectangle is still the provisional one;
    // requestedOuter() is then the rectangle to save.
    bool pending() const;
    QRect requestedOuter() const;

    // The frame margins a window has now; zero while its frame is unknown.
    static QMargins frameMargins(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tryFit();
    QSize provisionalClientSize() const;
    QSize outerSize(const QMargins &margins) const;

    QWidget *m_window;
    QRect m_outer;
    QMargins m_marginsUsed;
    Qt::Orientations m_fitted;
};
