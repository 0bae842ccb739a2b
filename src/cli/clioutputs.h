// SPDX-License-Identifier: MIT
#pragma once

#include "cli/cliarguments.h"
#include "cli/linesink.h"
#include "tracking/streamrecord.h"
#include "tracking/trackedreading.h"

#include <QObject>

#include <memory>

class TPositionStream;

// Where each reading goes once placed and tracked: one line in the chosen
// format, and the stream's datagram when it runs. Like the window's position
// log, only a reading that ran to its end and was shown makes a line.
class TCliOutputs : public QObject
{
    Q_OBJECT

public:
    // Writes the CSV header at once. Raises EAppError when the file cannot
    // be opened.
    TCliOutputs(const TCliArguments &arguments, TPositionStream *stream, QObject *parent = nullptr);
    ~TCliOutputs() override;

    // Never raises: a failure to write is told by failed().
    void take(const TTrackedReading &reading);
    // Raises what the system kept back of a write until now.
    void close();

    // Lines written, and those of them with a position.
    int lines() const { return m_lines; }
    int positions() const { return m_positions; }

Q_SIGNALS:
    // The lines cannot be written any more: `message` says why, empty when
    // the reader of standard output has gone.
    void failed(const QString &message);

private:
    void write(const QByteArray &bytes);

    TLineFormat m_format;
    TLineSink m_sink;
    TPositionStream *m_stream;
    TStreamSequence m_seq;
    int m_lines = 0;
    int m_positions = 0;
    bool m_failed = false;
};
