// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class TApdComPort;

// Drives a line's TX light on 55 ms ticks: a hand-over of bytes lights it and
// plans a check one tick later; at the check it stays lit while the line's
// transmit buffer holds bytes, otherwise it goes dark. The light itself is a
// widget that follows TxdLitChanged.
class TApdSLController : public QObject
{
    Q_OBJECT

public:
    explicit TApdSLController(TApdComPort *port, QObject *parent = nullptr);
    ~TApdSLController() override;

    void setMonitoring(bool on); // off turns the light off
    bool TxdLit() const { return m_lit; }

Q_SIGNALS:
    void TxdLitChanged(bool lit);

private:
    void onTextSent();
    void check();
    void setLit(bool lit);

    QPointer<TApdComPort> m_port;
    QTimer m_check;
    bool m_monitoring = false;
    bool m_lit = false;
};
