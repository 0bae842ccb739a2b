// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QAction;
class QComboBox;
class QLabel;
class QToolButton;
class QWidget;
class TErrorHold;
class TReadingFeed;
class TSessionLoader;
class TSessionPlayer;
class TTerrainPanel;
class TTrafficLog;

// "Rejouer une session…": opens a recorded session and plays it through a
// reader of its own, each reading published to the feed as a live one is. While it plays, a small
// bar along the bottom of the field offers the speed, pause, the next reading and stop.
class TSessionReplay : public QObject
{
    Q_OBJECT

public:
    TSessionReplay(TTerrainPanel &terrain, TTrafficLog &log, TErrorHold &errors, QWidget &window,
                   TReadingFeed &feed, QObject *parent = nullptr);

    QAction *action() const { return m_action; }
    bool playing() const { return m_player != nullptr; }
    // Enabled only while the lines are closed and nothing is read or played.
    void setLinkClosed(bool closed);
    // Ends a playback in progress, or drops the file being read for one.
    void stop();

private:
    void chooseFile();
    void play(const QString &path);
    void startPlaying(const QString &path);
    void updateAction();
    bool playReading();
    void buildBar();
    void placeBar();
    void showProgress();
    void ended();

    TTerrainPanel &m_terrain;
    TTrafficLog &m_log;
    TErrorHold &m_errors;
    QWidget &m_window;
    TReadingFeed &m_feed;
    QAction *m_action;
    TSessionLoader *m_loader;
    TSessionPlayer *m_player = nullptr;
    bool m_linkClosed = true;
    QWidget *m_bar = nullptr;
    QComboBox *m_speed = nullptr;
    QToolButton *m_pause = nullptr;
    QLabel *m_progress = nullptr;
};
