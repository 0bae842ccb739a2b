// SPDX-License-Identifier: MIT
#include "app/errorhold.h"

TErrorHold::TErrorHold(QObject *parent) : QObject(parent)
{}

void TErrorHold::setHolding(bool holding)
{
    m_holding = holding;
    // After the display step of the reading that has just ended.
    if (!holding && !m_held.isEmpty())
        showLater();
}

void TErrorHold::hold(const QString &message)
{
    m_held.append(message);
}

void TErrorHold::report(const QString &message)
{
    m_held.append(message);
    if (!m_holding)
        showLater();
}

void TErrorHold::showLater()
{
    QMetaObject::invokeMethod(
        this, [this] { showHeld(); }, Qt::QueuedConnection);
}

void TErrorHold::showHeld()
{
    // A reading that began since keeps them until it is over.
    if (m_holding)
        return;
    const QStringList messages = std::exchange(m_held, {});
    for (const QString &message : messages)
        guard::run([&] { guard::showGeneralError(message); });
}
