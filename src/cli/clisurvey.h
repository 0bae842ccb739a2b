// SPDX-License-Identifier: MIT
#pragma once

#include "cli/cliarguments.h"
#include "link/reading.h"

#include <QObject>

#include <memory>

class TCliSettings;
class TReadingFeed;
class TReplayReading;
class TSurveyMarks;

// The survey a recorded session holds, worked out again: the session is
// played as fast as it goes, each reading placed as the window placed it,
// each marked point given the readings that followed its mark, and the
// table's and each point's figures written as JSON, as the survey's export
// writes them.
class TCliSurvey : public QObject
{
    Q_OBJECT

public:
    explicit TCliSurvey(const TCliArguments &arguments, QObject *parent = nullptr);
    ~TCliSurvey() override;

    // Prepares and starts the playback; false, with the exit code set and
    // the reason told, when it cannot start.
    bool start();
    int exitCode() const { return m_exitCode; }

Q_SIGNALS:
    void finished(int exitCode);

private:
    void prepare();
    void publish(const TReading &reading);
    void fail(int exitCode, const QString &message);
    void ended();
    void writeFigures();

    TCliArguments m_arguments;
    std::unique_ptr<TCliSettings> m_settings;
    std::unique_ptr<TSurveyMarks> m_marks;
    TReadingFeed *m_feed = nullptr;
    TReplayReading *m_replay = nullptr;
    int m_exitCode = 0;
    bool m_failed = false;
};

// Runs the survey in the application's event loop and answers its exit code.
int runCliSurvey(const TCliArguments &arguments);
