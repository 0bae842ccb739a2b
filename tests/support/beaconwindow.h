// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;
class TMainForm;
namespace beacons {
class VirtualBeaconPair;
}

// The real window wired to a pair of virtual beacons: a settings file of
// the test's own points lines 7 and 8 at the beacons' pseudo-terminals, and
// the operator's clicks go through the window as the platform delivers them.
// Call useTemporaryConfigHome() first, once per process.
class BeaconWindow
{
public:
    BeaconWindow(beacons::VirtualBeaconPair &beacons, const QString &configHome);
    ~BeaconWindow();

    QString settingsFile() const;
    // The beacons' ports, then `extra`. QSettings notices a new content by
    // its size and modification time: each file is dated later than any before.
    bool writeSettings(const QByteArray &extra = {});

    // A new window, started and shown; the one before closes first.
    // `started` runs once the window has started, before the event loop
    // has run.
    bool start(const std::function<void(TMainForm &)> &started = {});
    void close();
    TMainForm *form() const { return m_form.get(); }

    // A child of the window by object name; a test without it cannot go on.
    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        return static_cast<T *>(findChild(name, T::staticMetaObject));
    }
    QWidget *terrain() const;
    QMenu *fieldMenu() const;
    QAction *action(const char *name) const;

    // A right-click through the window, as the platform delivers it.
    void rightClick(QWidget *widget, QPoint at);
    // Right-clicks the field at `onTerrain`; true once its menu shows.
    bool openFieldMenu(QPoint onTerrain = QPoint(300, 500));
    // Opens the field's menu and clicks its item named `actionName`.
    bool chooseFromField(const char *actionName);
    // Clicks the button once it is enabled.
    bool press(const QString &name);
    // "actives", then the initialisation and the sweeping.
    bool openLinkAndSweep();
    // One reading by its button; returns once it and its display step are over.
    bool readOnce();

private:
    QObject *findChild(const QString &name, const QMetaObject &type) const;

    beacons::VirtualBeaconPair &m_beacons;
    QString m_home;
    std::unique_ptr<TMainForm> m_form;
};
