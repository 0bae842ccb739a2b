// SPDX-License-Identifier: MIT
#pragma once

#include "base/backgroundrun.h"
#include "survey/surveytally.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <vector>

// Reads a saved survey or a points file on a thread of its own, and tallies
// the survey's figures there too: a large survey never holds the window up.
// One file at a time; the result comes back on the loader's thread by
// loaded(). No widget.
class TSurveyLoader : public QObject
{
    Q_OBJECT

public:
    // What a file gave: a survey's points with their readings and figures,
    // or a points file's points, none measured.
    struct Result
    {
        TSurveyTally tally;
        int nextPoint = -1;
        int readingsPerPoint = 0; // 0 for a points file
    };

    explicit TSurveyLoader(QObject *parent = nullptr);
    // Cancels a load in progress and waits for its thread.
    ~TSurveyLoader() override;

    // A survey saved by writeSavedSurvey().
    void loadSurvey(const QString &path);
    // A points file, as loadSurveyPoints() reads it, refused past
    // MostSurveyFileBytes.
    void loadPoints(const QString &path);
    bool loading() const { return m_run.running(); }
    // Drops the load in progress: no loaded() for it.
    void cancel();

    // After loaded(): the result, or what reading it raised, raised here.
    Result take();

Q_SIGNALS:
    void loaded(const QString &path);

private:
    // What the thread hands back; shared, so a cancelled thread may outlive
    // its load.
    struct Load
    {
        QString path;
        bool survey = false;
        Result result;
        std::exception_ptr failure;
    };

    void start(const QString &path, bool survey);

    TBackgroundRun m_run{this};
    std::shared_ptr<Load> m_done;
};
