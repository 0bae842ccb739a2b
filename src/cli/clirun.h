// SPDX-License-Identifier: MIT
#pragma once

#include "cli/cliarguments.h"
#include "cli/clitask.h"
#include "link/reading.h"

#include <QDeadlineTimer>
#include <QString>
#include <QTimer>

#include <memory>

class TCliOutputs;
class TCliSettings;
class TPositionStream;
class TReadingFeed;
class TReadingSource;
class TStopSignals;
class TTrackingStage;

// One run of read or replay: the settings read with the command line's
// choices over them, each reading placed once, tracked when the tracker
// runs, and handed to the outputs, until the count, the duration, a signal,
// the session's end or a failure ends it. Its exit code says how it went.
class TCliRun : public TCliTask
{
    Q_OBJECT

public:
    explicit TCliRun(const TCliArguments &arguments, QObject *parent = nullptr);
    ~TCliRun() override;

private:
    void prepare() override;
    void stop() override;
    // What follows the stream's destination: the outputs, the source and
    // the duration.
    void prepareReading();
    void awaitDuration();
    void publish(const TReading &reading);
    void ended();

    TCliArguments m_arguments;
    std::unique_ptr<TCliSettings> m_settings;
    TReadingFeed *m_feed = nullptr;
    TTrackingStage *m_stage = nullptr;
    TPositionStream *m_stream = nullptr;
    TCliOutputs *m_outputs = nullptr;
    TReadingSource *m_source = nullptr;
    TStopSignals *m_signals = nullptr;
    bool m_running = false;
    bool m_ending = false;
    // A QTimer holds at most some 24,8 days: a longer duration is waited for
    // in steps, until its deadline.
    QDeadlineTimer m_deadline;
    QTimer m_duration;
};
