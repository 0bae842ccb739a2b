// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QAction;
class TErrorHold;
class TRzRegIniFile;
class TShape;
class TTerrainPanel;
class TTrailOverlay;
class TReadingFeed;
class TTrackingView;

// The trail of past positions on the field, shown or hidden from the field's
// menu; the choice is kept in the settings.
class TTrailView : public QObject
{
    Q_OBJECT

public:
    // Each reading of `feed` that places the target adds its place: the
    // tracker's while it runs.
    TTrailView(TTerrainPanel &terrain, TShape &target, TRzRegIniFile &store, TErrorHold &errors,
               TReadingFeed &feed, TTrackingView &tracking, QObject *parent = nullptr);

    QAction *showAction() const { return m_show; }
    QAction *clearAction() const { return m_clear; }

    // At start: whether the trail shows, from the settings; may raise.
    void load(QPoint origin);

private:
    void setShown(bool shown);

    TRzRegIniFile &m_store;
    TErrorHold &m_errors;
    TTrailOverlay *m_overlay;
    QAction *m_show;
    QAction *m_clear;
};
