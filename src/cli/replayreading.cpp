// SPDX-License-Identifier: MIT
#include "cli/replayreading.h"

#include "base/guard.h"
#include "base/inouterror.h"
#include "link/TPositionReader.h"

namespace {
// The window opens only a file its dialog has found; here the file may be
// missing or unreadable, and the system's reason alone would not name it.
const QString ReadFailure = QStringLiteral("Impossible de lire la session %1 : %2");
} // namespace

TReplayReading::TReplayReading(QString path, TSessionPlayer::Speed speed, QObject *parent)
    : TReadingSource(parent), m_path(std::move(path)), m_speed(speed)
{}

TReplayReading::~TReplayReading() = default;

void TReplayReading::load()
{
    QByteArray text;
    try {
        text = readSessionFile(m_path);
    } catch (const EInOutError &e) {
        throw EAppError(ReadFailure.arg(m_path, e.message()));
    }
    // If parsing raises, m_player stays null and stop() still has its direct way to ended(). Once
    // created, the player belongs to this object as its QObject child.
    m_player = new TSessionPlayer(parseSession(text, m_path), m_log, this);
    m_player->setSpeed(m_speed);
    m_player->setReadingDue([this] { return playReading(); });
    connect(m_player, &TSessionPlayer::marked, this, &TReplayReading::marked);
    connect(m_player, &TSessionPlayer::surveyClosed, this, &TReplayReading::surveyClosed);
    connect(m_player, &TSessionPlayer::finished, this,
            [this] { guard::run([this] { played(); }); });
}

void TReplayReading::start()
{
    // Needs a load() that succeeded, because only load() creates the player.
    m_player->start();
}

bool TReplayReading::playReading()
{
    // A read that returns no value emits nothing, yet the player is still answered true.
    guard::run([this] {
        if (const std::optional<TReading> reading = m_player->reader().read())
            Q_EMIT readingTaken(*reading);
    });
    return true;
}

void TReplayReading::stop()
{
    // With a player, ended() is left to played(), which the player's finished signal calls.
    // Without one, no such signal can come, so ended() is emitted here, before stop() returns.
    if (m_player)
        m_player->stop();
    else
        Q_EMIT ended();
}

void TReplayReading::played()
{
    // The notes go out first because nothing may follow ended().
    for (const QString &text : sessionPlaybackNotes(m_player->session(), m_path))
        Q_EMIT note(text);
    Q_EMIT ended();
}
