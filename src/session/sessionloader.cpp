// SPDX-License-Identifier: MIT
#include "session/sessionloader.h"

TSessionLoader::TSessionLoader(QObject *parent) : QObject(parent)
{}

TSessionLoader::~TSessionLoader()
{
    // A cancelled thread stops at its next look at the flag.
    cancel();
}

void TSessionLoader::load(const QString &path)
{
    cancel();
    auto load = std::make_shared<Load>();
    load->path = path;
    m_load = load;
    // Nothing raised on the thread may leave it: it goes back with the result.
    m_run.start(
        [load] {
            try {
                load->session =
                    parseSession(readSessionFile(load->path), load->path, &load->cancelled);
            } catch (...) {
                load->failure = std::current_exception();
            }
        },
        [this, load] {
            m_load.reset();
            m_done = load;
            Q_EMIT loaded(load->path);
        });
}

void TSessionLoader::cancel()
{
    if (m_load)
        m_load->cancelled = true;
    m_load.reset();
    m_run.cancel();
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
