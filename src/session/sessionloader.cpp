// SPDX-License-Identifier: MIT
#include "session/sessionloader.h"

#include "base/guard.h"

#include <QThread>

TSessionLoader::TSessionLoader(QObject *parent) : QObject(parent)
{}

TSessionLoader::~TSessionLoader()
{
    cancel();
    // A cancelled thread stops at its next look at the flag.
    for (QThread *thread : findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        thread->wait();
}

void TSessionLoader::load(const QString &path)
{
    cancel();
    auto load = std::make_shared<Load>();
    load->path = path;
    m_load = load;
    // Nothing raised on the thread may leave it: it goes back with the result.
    m_thread = QThread::create([load] {
        try {
            load->session = parseSession(readSessionFile(load->path), load->path, &load->cancelled);
        } catch (...) {
            load->failure = std::current_exception();
        }
    });
    QThread *thread = m_thread;
    thread->setParent(this);
    // Queued to this thread: the thread has finished writing the result.
    connect(thread, &QThread::finished, this, [this, thread, load] {
        guard::run([&] {
            thread->deleteLater();
            if (thread != m_thread)
                return;
            m_thread = nullptr;
            m_load.reset();
            m_done = load;
            Q_EMIT loaded(load->path);
        });
    });
    thread->start();
}

void TSessionLoader::cancel()
{
    if (!m_thread)
        return;
    m_load->cancelled = true;
    // Deleted once it has finished, by its own connection.
    m_thread = nullptr;
    m_load.reset();
}

TSession TSessionLoader::take()
{
    const std::shared_ptr<Load> done = std::exchange(m_done, nullptr);
    if (!done)
        return {};
    if (done->failure)
        std::rethrow_exception(done->failure);
    return std::move(done->session);
}
