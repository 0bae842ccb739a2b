// SPDX-License-Identifier: MIT
#pragma once

#include "base/backgroundrun.h"
#include "session/session.h"

#include <QObject>

#include <atomic>
#include <exception>
#include <memory>

// Reads and parses a session file on a thread of its own: a big file never
// holds the window up. One file at a time; the result comes back on the
// loader's thread by loaded(). No widget.
class TSessionLoader : public QObject
{
    Q_OBJECT

public:
    explicit TSessionLoader(QObject *parent = nullptr);
    // Cancels a load in progress and waits for its thread.
    ~TSessionLoader() override;

    void load(const QString &path);
    bool loading() const { return m_run.running(); }
    // Drops the load in progress: no loaded() for it.
    void cancel();

    // After loaded(): the session, or what reading it raised, raised here.
    TSession take();

Q_SIGNALS:
    void loaded(const QString &path);

private:
    // What the thread hands back; shared, so a cancelled thread may outlive
    // its load.
    struct Load
    {
        QString path;
        std::atomic<bool> cancelled = false;
        TSession session;
        std::exception_ptr failure;
    };

    TBackgroundRun m_run{this};
    std::shared_ptr<Load> m_load;
    std::shared_ptr<Load> m_done;
};
