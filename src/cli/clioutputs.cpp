// SPDX-License-Identifier: MIT
#include "cli/clioutputs.h"

#include "positioning/TPositionLog.h"
#include "tracking/positionstream.h"
#include "tracking/streamrecord.h"

#include <QDateTime>

TCliOutputs::TCliOutputs(const TCliArguments &arguments, TPositionStream *stream, QObject *parent)
    : QObject(parent), m_format(arguments.format), m_sink(arguments.output), m_stream(stream)
{
    if (m_format == TLineFormat::Csv)
        write(positionLogHeader());
}

TCliOutputs::~TCliOutputs() = default;

void TCliOutputs::write(const QByteArray &bytes)
{
    if (m_failed)
        return;
    try {
        m_sink.write(bytes);
    } catch (const EOutputGone &) {
        m_failed = true;
        Q_EMIT failed(QString());
    } catch (const EAppError &e) {
        m_failed = true;
        Q_EMIT failed(e.message());
    }
}

void TCliOutputs::take(const TTrackedReading &reading)
{
    if (!reading.placed.shown)
        return;
    // The moment the reading ended, on the wall clock: the log's time
    // column, and what the stream's timestamps count back from.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    ++m_lines;
    const bool positioned =
        reading.placed.mm.has_value() || (reading.tracking && reading.step.estimate.has_value());
    if (positioned)
        ++m_positions;
    if (m_format == TLineFormat::Csv) {
        write(positionLogLine(now, reading));
    } else {
        // Stamped as the stream stamps its datagrams, here at the moment of
        // writing.
        write(streamObject(reading, m_seq.next(reading.placed.reading.clock),
                           positionTimestampMs(reading, nowMs),
                           QDateTime::currentMSecsSinceEpoch()));
    }
    if (m_stream)
        m_stream->send(reading, nowMs);
}

void TCliOutputs::close()
{
    m_sink.close();
}
