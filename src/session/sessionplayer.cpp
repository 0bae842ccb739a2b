// SPDX-License-Identifier: MIT
#include "session/sessionplayer.h"

#include "base/protocol.h"
#include "link/TPositionReader.h"

#include <utility>

namespace {
// A reading that cannot start now (an error box is open) is asked again then.
constexpr int RetryMs = 100;
constexpr quint8 RequestByte = quint8(protocol::PositionRequest[0]);
// No recorded gap is waited longer than this, whatever it says.
constexpr qint64 LongestGapMs = 60 * 60 * 1000;

qint64 speedFactor(TSessionPlayer::Speed speed)
{
    return speed == TSessionPlayer::Speed::Fourfold ? 4 : 1;
}
} // namespace

bool TPlayedLine::Open() const
{
    return !m_player.isFinished();
}

quint8 TPlayedLine::ReadByte()
{
    const auto [byte, tenths] = m_bytes.takeFirst();
    m_player.byteRead(tenths);
    return byte;
}

void TPlayedLine::SendText(const QByteArray &text)
{
    m_player.textSent(m_letter, text);
}

TSessionPlayer::TSessionPlayer(TSession session, TTrafficLog &log, QObject *parent)
    : QObject(parent), m_session(std::move(session)), m_log(log), m_lineA(*this, 'A'),
      m_lineB(*this, 'B'), m_reader(new TPositionReader(m_lineA, m_lineB, log, this))
{
    m_reader->setClock(this);
    // Each playing its own clock, the recording's times from its start.
    m_reader->setReadingClock(TReadingClock::session(m_session.settings.start));
    m_reader->setDeadlineMs(TPositionReader::NoDeadline);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { advance(); });
}

TSessionPlayer::~TSessionPlayer() = default;

void TSessionPlayer::start()
{
    if (m_started)
        return;
    m_started = true;
    scheduleNext();
}

void TSessionPlayer::setPaused(bool paused)
{
    if (m_finished || paused == m_paused)
        return;
    m_paused = paused;
    if (paused)
        m_timer.stop();
    else if (!m_awaitingRead)
        scheduleNext();
    Q_EMIT progressed();
}

void TSessionPlayer::step()
{
    m_pauseAfterReading = true;
    setPaused(false);
}

void TSessionPlayer::stop()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    // The reading's end finishes the playback, once it has returned.
    if (m_inReading)
        m_reader->requestStop();
    else
        Q_EMIT finished();
}

void TSessionPlayer::finish()
{
    m_finished = true;
    Q_EMIT finished();
}

void TSessionPlayer::setSpeed(Speed speed)
{
    if (speed == m_speed)
        return;
    const Speed was = m_speed;
    m_speed = speed;
    if (m_timer.isActive() && !m_retrying)
        m_timer.start(playedMs(qint64(m_timer.remainingTime()) * speedFactor(was)));
}

int TSessionPlayer::playedMs(qint64 recordedMs) const
{
    if (m_speed == Speed::Fastest)
        return 0;
    return int(std::clamp<qint64>(recordedMs / speedFactor(m_speed), 0, LongestGapMs));
}

void TSessionPlayer::scheduleNext()
{
    m_awaitingRead = false;
    m_retrying = false;
    if (!m_started || m_paused || m_finished)
        return;
    qint64 recordedMs = 0;
    if (m_next > 0 && m_next < m_session.events.size())
        recordedMs = (m_session.events[m_next].tenths - m_session.events[m_next - 1].tenths) / 10;
    m_timer.start(playedMs(recordedMs));
}

bool TSessionPlayer::requestAt(qsizetype index) const
{
    const auto isRequest = [this](qsizetype at, char line) {
        if (at >= m_session.events.size())
            return false;
        const TSessionEvent &event = m_session.events[at];
        return event.kind == TSessionEvent::Kind::Byte && event.sent && event.line == line &&
               event.byte == RequestByte;
    };
    return isRequest(index, 'A') && isRequest(index + 1, 'B');
}

void TSessionPlayer::advance()
{
    if (m_paused || m_finished)
        return;
    const QList<TSessionEvent> &events = m_session.events;
    if (m_next >= events.size()) {
        // The recording ends in the middle of a reading: its deadline ends it.
        if (m_inReading)
            m_reader->deadlineReached();
        else
            finish();
        return;
    }
    const TSessionEvent &event = events[m_next];
    if (event.kind == TSessionEvent::Kind::Mark) {
        // Told when its reading started; one with no reading before it
        // (written by hand) is told here.
        ++m_next;
        ++m_marksPassed;
        if (m_marksPlayed < m_marksPassed && m_marksPlayed < m_session.marks.size())
            Q_EMIT marked(m_session.marks[m_marksPlayed++]);
        scheduleNext();
        return;
    }
    if (event.kind == TSessionEvent::Kind::SurveyClosed) {
        ++m_next;
        // Played ahead of a reading that has all its bytes, it waits for that
        // reading to be published: the window closed after it.
        if (m_inReading && !bytesFollow(m_next))
            m_surveyClosedAfterReading = true;
        else
            Q_EMIT surveyClosed();
        scheduleNext();
        return;
    }
    const bool byte = event.kind == TSessionEvent::Kind::Byte;
    if (byte && !event.sent) {
        (event.line == 'A' ? m_lineA : m_lineB).land(event.byte, event.tenths);
        ++m_next;
        // In a reading, the next byte comes once the reader has taken this
        // one, so that it takes them in the recorded order; between
        // readings they wait for the next reading to set them aside.
        if (m_inReading)
            m_awaitingRead = true;
        else
            scheduleNext();
        return;
    }
    if (m_inReading && !byte) {
        ++m_next;
        if (event.kind == TSessionEvent::Kind::Stop) {
            m_reader->requestStop();
        } else if (event.kind == TSessionEvent::Kind::Failed) {
            m_now = event.tenths;
            m_reader->failureReached();
        } else {
            m_now = event.tenths;
            m_reader->deadlineReached();
        }
        return;
    }
    if (!byte) {
        // A reading's end with no reading: nothing to end.
        ++m_next;
        scheduleNext();
        return;
    }
    if (requestAt(m_next)) {
        // The next reading's request: the one still waiting had given up.
        if (m_inReading) {
            m_reader->deadlineReached();
        } else {
            // The reading starts at its request, as it did live.
            m_now = event.tenths;
            playReading();
        }
        return;
    }
    // A command, between readings or during one (the live reader waited on
    // through it for its replies, and so does this one): its bytes to one
    // line at one time went out together.
    QByteArray text;
    qsizetype end = m_next;
    while (end < events.size() && events[end].kind == TSessionEvent::Kind::Byte &&
           events[end].sent && events[end].line == event.line &&
           events[end].tenths == event.tenths && !requestAt(end)) {
        text += char(events[end].byte);
        ++end;
    }
    m_next = end;
    m_now = event.tenths;
    m_log.addLine(QString::fromLatin1(protocol::TxFormat),
                  {QString(QLatin1Char(event.line)), QString::fromLatin1(text)});
    scheduleNext();
}

bool TSessionPlayer::bytesFollow(qsizetype index) const
{
    const QList<TSessionEvent> &events = m_session.events;
    for (qsizetype at = index; at < events.size() && !requestAt(at); ++at) {
        if (events[at].kind == TSessionEvent::Kind::Byte && !events[at].sent)
            return true;
    }
    return false;
}

void TSessionPlayer::tellMarksOf(qsizetype request)
{
    const QList<TSessionEvent> &events = m_session.events;
    qsizetype ordinal = m_marksPassed;
    for (qsizetype at = request + 2; at < events.size() && !requestAt(at); ++at) {
        if (events[at].kind != TSessionEvent::Kind::Mark)
            continue;
        // A reading asked again (it could not start) tells its marks once.
        if (ordinal >= m_marksPlayed && ordinal < m_session.marks.size()) {
            Q_EMIT marked(m_session.marks[ordinal]);
            m_marksPlayed = ordinal + 1;
        }
        ++ordinal;
    }
}

void TSessionPlayer::playReading()
{
    const qsizetype request = m_next;
    // Live, the mark was written once this reading had ended; played, the
    // point must know before the reading is published.
    tellMarksOf(request);
    // A mark can end the playback (a survey that cannot take it).
    if (m_finished)
        return;
    m_inReading = true;
    const bool played = m_readingDue && m_readingDue();
    m_inReading = false;
    m_awaitingRead = false;
    if (!played) {
        if (!m_finished) {
            m_retrying = true;
            m_timer.start(RetryMs);
        }
        return;
    }
    if (std::exchange(m_surveyClosedAfterReading, false))
        Q_EMIT surveyClosed();
    // A reading that sent nothing leaves its requests behind all the same.
    if (m_next == request)
        m_next += 2;
    ++m_readings;
    if (m_finished) {
        Q_EMIT finished();
        return;
    }
    if (m_pauseAfterReading) {
        m_pauseAfterReading = false;
        m_paused = true;
    } else {
        scheduleNext();
    }
    Q_EMIT progressed();
}

void TSessionPlayer::byteRead(qint64 tenths)
{
    m_now = tenths;
    if (m_inReading && m_awaitingRead)
        scheduleNext();
}

void TSessionPlayer::textSent(char line, const QByteArray &text)
{
    // The reader's request stands for the recorded one.
    const QList<TSessionEvent> &events = m_session.events;
    for (char sent : text) {
        if (m_next < events.size() && events[m_next].kind == TSessionEvent::Kind::Byte &&
            events[m_next].sent && events[m_next].line == line &&
            events[m_next].byte == quint8(sent)) {
            m_now = events[m_next].tenths;
            ++m_next;
        }
    }
    if (m_inReading && line == 'B')
        scheduleNext();
}
