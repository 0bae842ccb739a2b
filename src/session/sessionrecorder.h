// SPDX-License-Identifier: MIT
#pragma once

#include "base/filewriter.h"
#include "link/reading.h"
#include "link/trafficclock.h"
#include "session/session.h"

#include <QElapsedTimer>
#include <QObject>

// Every byte that passes the beacons' lines is stamped here as it goes, on
// one monotonic clock that the reader times its replies by; while a session
// is recorded, each byte also goes to the session's file with its stamp, one
// line written out at once. A clean stop ends the file with "end"; a file
// without it was cut short. A failure to write closes the file and is told
// by failed(), never raised into the traffic.
class TSessionRecorder : public QObject, public TTrafficTap
{
    Q_OBJECT

public:
    explicit TSessionRecorder(QObject *parent = nullptr);
    ~TSessionRecorder() override;

    bool recording() const { return m_file.isOpen(); }
    QString path() const { return m_file.path(); }

    // Replaces the file at `path` with the signature and the header; raises
    // EInOutError naming the file. A recording in progress is stopped first.
    void start(const QString &path, const TSessionSettings &settings);
    // Writes "end" and closes; a failure raises, the file closed either way.
    void stop();

    // The traffic, from the lines, and each reading's end.
    void sent(char line, const QByteArray &text) override;
    void received(char line, quint8 byte) override;
    void readingEnded(const TReading &reading);
    // The reading just ended is the first of a survey's point: written
    // before the next reading's request, so a replay gives it to the point.
    void mark(const TSessionMark &mark);
    // The survey's window closed while a point took readings: a replay
    // gives that point no more.
    void surveyClosed();

    qint64 lastByteTenths() override { return m_last; }
    qint64 nowTenths() override { return m_clock.nsecsElapsed() / NanosecondsPerTenth; }

Q_SIGNALS:
    // A write failed: the recording has stopped; `message` says why.
    void failed(const QString &message);

private:
    qint64 stamp();
    void write(const QByteArray &bytes);

    TFileWriter m_file;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_startTenths = 0;
};
