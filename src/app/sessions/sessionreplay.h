// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QToolButton;
class QWidget;
class TErrorHold;
class TSessionPlayer;
class TTerrainPanel;
class TTrafficLog;
struct TReadingAngles;

// "Rejouer une session…": opens a recorded session and plays it through a
// reader of its own, each reading shown by the window's display step as a
// live one is. While it plays, a small bar along the bottom of the field
// offers the speed, pause, the next reading and stop.
class TSessionReplay : public QObject
{
    Q_OBJECT

public:
    // `display` is the window's display step for a played reading.
    TSessionReplay(TTerrainPanel &terrain, TTrafficLog &log, TErrorHold &errors, QWidget &window,
                   std::function<void(const TReadingAngles &)> display, QObject *parent = nullptr);

    QAction *action() const { return m_action; }
    bool playing() const { return m_player != nullptr; }
    // Enabled only while the lines are closed.
    void setLinkClosed(bool closed);
    // Ends a playback in progress.
    void stop();

private:
    void chooseFile();
    void play(const QString &path);
    bool playReading();
    void buildBar();
    void placeBar();
    void showProgress();
    void ended();

    TTerrainPanel &m_terrain;
    TTrafficLog &m_log;
    TErrorHold &m_errors;
    QWidget &m_window;
    std::function<void(const TReadingAngles &)> m_display;
    QAction *m_action;
    TSessionPlayer *m_player = nullptr;
    QWidget *m_bar = nullptr;
    QComboBox *m_speed = nullptr;
    QToolButton *m_pause = nullptr;
    QLabel *m_progress = nullptr;
};
