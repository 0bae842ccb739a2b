// SPDX-License-Identifier: MIT
#pragma once

#include "cli/cliarguments.h"
#include "cli/clitask.h"
#include "link/reading.h"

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
class TCliSurvey : public TCliTask
{
    Q_OBJECT

public:
    explicit TCliSurvey(const TCliArguments &arguments, QObject *parent = nullptr);
    ~TCliSurvey() override;

private:
    void prepare() override;
    void stop() override;
    void publish(const TReading &reading);
    void ended();
    void writeFigures();

    TCliArguments m_arguments;
    std::unique_ptr<TCliSettings> m_settings;
    std::unique_ptr<TSurveyMarks> m_marks;
    TReadingFeed *m_feed = nullptr;
    TReplayReading *m_replay = nullptr;
};
