// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class TApdComPort;
class TApdStatusLight;

// Drives a line's TX light on 55 ms ticks: a hand-over of bytes lights it and
// plans a check one tick later; at the check it stays lit while the line's
// transmit buffer holds bytes, otherwise it goes dark.
class TApdSLController : public QObject
{
    Q_OBJECT

public:
    TApdSLController(TApdComPort *port, TApdStatusLight *txLight, QObject *parent = nullptr);
    ~TApdSLController() override;

    bool Monitoring() const;
    void setMonitoring(bool on); // off turns the light off

private:
    void onTextSent();
    void check();

    QPointer<TApdComPort> m_port;
    QPointer<TApdStatusLight> m_light;
    QTimer m_check;
    bool m_monitoring = false;
};
