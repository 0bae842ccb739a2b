// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <functional>

class QThread;

// One piece of work at a time on a thread of its own, its end told on the
// owner's thread: a file of any size is read without holding the window up.
// A new start or a cancel drops the work in progress, whose end is then never
// told; the work owns what it writes (share it with the end), so a dropped
// thread may outlive its start. The destructor waits for every thread still
// running.
class TBackgroundRun : public QObject
{
public:
    explicit TBackgroundRun(QObject *parent = nullptr);
    ~TBackgroundRun() override;

    // `work` runs on the new thread and must not raise; `done` runs on this
    // object's thread once `work` has returned, unless dropped before.
    void start(std::function<void()> work, std::function<void()> done);
    void cancel();
    bool running() const { return m_thread != nullptr; }

private:
    QThread *m_thread = nullptr;
};
