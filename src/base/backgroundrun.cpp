// SPDX-License-Identifier: MIT
#include "base/backgroundrun.h"

#include "base/guard.h"

#include <QThread>

TBackgroundRun::TBackgroundRun(QObject *parent) : QObject(parent)
{}

TBackgroundRun::~TBackgroundRun()
{
    cancel();
    for (QThread *thread : findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        thread->wait();
}

void TBackgroundRun::start(std::function<void()> work, std::function<void()> done)
{
    cancel();
    m_thread = QThread::create(std::move(work));
    QThread *thread = m_thread;
    thread->setParent(this);
    // Queued to this thread: the thread has finished writing its result.
    connect(thread, &QThread::finished, this, [this, thread, done = std::move(done)] {
        guard::run([&] {
            thread->deleteLater();
            if (thread != m_thread)
                return;
            m_thread = nullptr;
            done();
        });
    });
    thread->start();
}

void TBackgroundRun::cancel()
{
    // Deleted once it has finished, by its own connection.
    m_thread = nullptr;
}
