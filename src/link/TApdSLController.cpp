// SPDX-License-Identifier: MIT
#include "link/TApdSLController.h"

#include "base/guard.h"
#include "base/protocol.h"
#include "link/TApdComPort.h"

TApdSLController::TApdSLController(TApdComPort *port, QObject *parent)
    : QObject(parent), m_port(port), m_check(this)
{
    m_check.setObjectName(QStringLiteral("txCheck"));
    m_check.setSingleShot(true);
    m_check.setInterval(protocol::LightTickMs);
    connect(&m_check, &QTimer::timeout, this, [this] { guard::run([this] { check(); }); });
    // Without a port nothing ever calls onTextSent(), so the light stays dark.
    if (port)
        connect(port, &TApdComPort::TextSent, this,
                [this] { guard::run([this] { onTextSent(); }); });
}

TApdSLController::~TApdSLController() = default;

void TApdSLController::setMonitoring(bool on)
{
    if (on == m_monitoring)
        return;
    m_monitoring = on;
    if (on)
        return;
    // The pending check goes too, since no later one is needed to darken the light.
    m_check.stop();
    setLit(false);
}

void TApdSLController::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    Q_EMIT TxdLitChanged(lit);
}

void TApdSLController::onTextSent()
{
    if (!m_monitoring)
        return;
    setLit(true);
    // Starting a running timer restarts it, so during a burst the check falls one tick after the
    // last hand-over.
    m_check.start();
}

void TApdSLController::check()
{
    if (!m_monitoring)
        return;
    // The QPointer turns null if the port is destroyed, and the light then goes dark. The timer is
    // single-shot, so each further check must be started here.
    if (m_port && m_port->OutBuffUsed() > 0) {
        m_check.start();
        return;
    }
    setLit(false);
}
