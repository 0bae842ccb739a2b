// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

// One command of the program, run in the application's event loop until it
// tells its exit code. The first failure's code stands.
class TCliTask : public QObject
{
    Q_OBJECT

public:
    // `startFailure`: the exit code of a failure to start.
    explicit TCliTask(int startFailure, QObject *parent = nullptr)
        : QObject(parent), m_startFailure(startFailure)
    {}

    // Prepares and starts; false, with the exit code set and the reason
    // told, when it cannot start.
    bool start();
    int exitCode() const { return m_exitCode; }

Q_SIGNALS:
    void finished(int exitCode);

protected:
    // Raises EAppError, whose message is told, when it cannot start.
    virtual void prepare() = 0;
    // Ends the run; its end comes from the event loop.
    virtual void stop() = 0;

    // Tells `message`, when there is one, keeps the code and stops.
    void fail(int exitCode, const QString &message);
    // Keeps the code of a failure already told, without stopping.
    void failed(int exitCode);
    bool hasFailed() const { return m_failed; }
    // The run is over: `successCode` unless it failed.
    void finish(int successCode);

private:
    int m_startFailure;
    int m_exitCode = 0;
    bool m_failed = false;
};

// Runs the task in the application's event loop and answers its exit code.
int runCliTask(TCliTask &task);
