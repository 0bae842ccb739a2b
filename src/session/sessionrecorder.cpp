// SPDX-License-Identifier: MIT
#include "session/sessionrecorder.h"

#include "base/errors.h"

namespace {
const QString OpenFailure = QStringLiteral("Impossible d'ouvrir le fichier de la session %1 : %2");
const QString WriteFailure = QStringLiteral("Impossible d'écrire le fichier de la session %1 : %2");
} // namespace

TSessionRecorder::TSessionRecorder(QObject *parent) : QObject(parent)
{
    m_clock.start();
}

// m_file closes a recording still open; a failure then only reaches the warning log.
TSessionRecorder::~TSessionRecorder() = default;

qint64 TSessionRecorder::stamp()
{
    // Stamps on a grid of tenths of a millisecond: the reader's reply times
    // and the file's times are then differences of the same numbers.
    m_last = nowTenths();
    return m_last;
}

void TSessionRecorder::start(const QString &path, const TSessionSettings &settings)
{
    if (recording())
        stop();
    try {
        m_file.open(path, FileWriteMode::Truncate);
    } catch (const EInOutError &e) {
        throw EInOutError(e.code(), OpenFailure.arg(path, e.message()));
    }
    m_startTenths = stamp();
    try {
        m_file.write(sessionSignature() + sessionHeaderText(settings));
    } catch (const EInOutError &e) {
        try {
            m_file.close();
        } catch (const std::exception &) {
        }
        throw EInOutError(e.code(), WriteFailure.arg(path, e.message()));
    }
}

void TSessionRecorder::stop()
{
    if (!recording())
        return;
    const QString path = m_file.path();
    try {
        try {
            m_file.write(sessionEndLine());
        } catch (...) {
            // The end line's failure is the one to report.
            try {
                m_file.close();
            } catch (const std::exception &) {
            }
            throw;
        }
        m_file.close();
    } catch (const EInOutError &e) {
        throw EInOutError(e.code(), WriteFailure.arg(path, e.message()));
    }
}

void TSessionRecorder::write(const QByteArray &bytes)
{
    if (!recording())
        return;
    try {
        m_file.write(bytes);
    } catch (const EInOutError &e) {
        const QString message = WriteFailure.arg(m_file.path(), e.message());
        try {
            m_file.close();
        } catch (const std::exception &) {
        }
        Q_EMIT failed(message);
    }
}

void TSessionRecorder::sent(char line, const QByteArray &text)
{
    const qint64 at = stamp();
    if (!recording())
        return;
    QByteArray lines;
    for (char byte : text) {
        TSessionEvent event;
        event.tenths = at - m_startTenths;
        event.line = line;
        event.sent = true;
        event.byte = quint8(byte);
        lines += sessionEventLine(event);
    }
    write(lines);
}

void TSessionRecorder::received(char line, quint8 byte)
{
    const qint64 at = stamp();
    if (!recording())
        return;
    TSessionEvent event;
    event.tenths = at - m_startTenths;
    event.line = line;
    event.byte = byte;
    write(sessionEventLine(event));
}

void TSessionRecorder::readingEnded(const TReading &reading)
{
    // A played reading passed no line of ours.
    if (!recording() || reading.played || reading.end == TReadingEnd::Replies)
        return;
    TSessionEvent event;
    switch (reading.end) {
    case TReadingEnd::Deadline:
        event.kind = TSessionEvent::Kind::Timeout;
        break;
    case TReadingEnd::Failed:
        // Counted as a reading, as the window counted it: not a stop.
        event.kind = TSessionEvent::Kind::Failed;
        break;
    case TReadingEnd::Stopped:
    case TReadingEnd::Replies:
        event.kind = TSessionEvent::Kind::Stop;
        break;
    }
    event.tenths = reading.endedTenths - m_startTenths;
    write(sessionEventLine(event));
}

void TSessionRecorder::surveyClosed()
{
    if (!recording())
        return;
    TSessionEvent event;
    event.kind = TSessionEvent::Kind::SurveyClosed;
    event.tenths = nowTenths() - m_startTenths;
    write(sessionEventLine(event));
}

void TSessionRecorder::mark(const TSessionMark &mark)
{
    // Not a byte: the reader's last byte stays what it was.
    if (recording())
        write(sessionMarkLine(nowTenths() - m_startTenths, mark));
}
