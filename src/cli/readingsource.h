// SPDX-License-Identifier: MIT
#pragma once

#include "link/TBeaconLine.h"
#include "link/reading.h"

#include <QObject>
#include <QString>

// Where the run's readings come from: the beacons, or a recorded session.
class TReadingSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts from the event loop; raises what keeps it from starting.
    virtual void start() = 0;
    // Ends the reading in progress without a result, then stops; ended()
    // follows, at once or from the event loop.
    virtual void stop() = 0;

Q_SIGNALS:
    // Each reading as its reader returns it, whichever way it ended.
    void readingTaken(const TReading &reading);
    // The beacons' line failed under the run; `message` says which.
    void lineFailed(const QString &message);
    // Something the operator should know, on the way or at the end.
    void note(const QString &message);
    // Over, for whatever reason; nothing comes after this.
    void ended();
};

// The traffic with the beacons goes nowhere: the headless program shows
// only positions.
class TSilentTrafficLog : public TTrafficLog
{
public:
    void addLine(const QString &, const QVariantList &) override {}
};
