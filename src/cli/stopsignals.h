// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QTimer>

// SIGINT and SIGTERM end the run cleanly instead of killing it: the handler
// only sets a flag, which a timer looks at from the event loop, in a
// reading's wait too. A second signal while the run ends kills it as usual.
// One at a time in a process.
class TStopSignals : public QObject
{
    Q_OBJECT

public:
    explicit TStopSignals(QObject *parent = nullptr);
    // Puts the handlers found back.
    ~TStopSignals() override;

Q_SIGNALS:
    void received();

private:
    void look();

    QTimer m_timer;
    bool m_told = false;
};
