// SPDX-License-Identifier: MIT
#include "app/placement/outersizefit.h"

#include "base/guard.h"

#include <QEvent>
#include <QWidget>

namespace {

constexpr Qt::WindowStates NotNormal =
    Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;

QSize grown(const QSize &size, const QMargins &margins)
{
    return QSize(size.width() + margins.left() + margins.right(),
                 size.height() + margins.top() + margins.bottom());
}

QSize shrunk(const QSize &size, const QMargins &margins)
{
    return grown(size, -margins);
}

} // namespace

OuterSizeFit::OuterSizeFit(QWidget *window, const QRect &outer, const QMargins &marginsUsed,
                           Qt::Orientations fitted)
    : QObject(window), m_window(window), m_outer(outer), m_marginsUsed(marginsUsed),
      m_fitted(fitted)
{
    window->installEventFilter(this);
}

QMargins OuterSizeFit::frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

QSize OuterSizeFit::provisionalClientSize() const
{
    return shrunk(m_outer.size(), m_marginsUsed);
}

// The outer size the window should have with these margins: the stored extent
// where there was one, the window's own client plus the frame elsewhere.
QSize OuterSizeFit::outerSize(const QMargins &margins) const
{
    const QSize own = grown(provisionalClientSize(), margins);
    return QSize(m_fitted & Qt::Horizontal ? m_outer.width() : own.width(),
                 m_fitted & Qt::Vertical ? m_outer.height() : own.height());
}

bool OuterSizeFit::pending() const
{
    const QSize normalSize = (m_window->windowState() & NotNormal)
                                 ? m_window->normalGeometry().size()
                                 : m_window->size();
    return normalSize == provisionalClientSize();
}

QRect OuterSizeFit::requestedOuter() const
{
    const QSize size = outerSize(frameMargins(m_window));
    if (m_window->windowState() & NotNormal)
        return QRect(m_outer.topLeft(), size);
    // A normal window may have been moved since; only its size is pending.
    return QRect(m_window->frameGeometry().topLeft(), size);
}

void OuterSizeFit::tryFit()
{
    if (m_window->windowState() & NotNormal)
        return; // the normal rectangle comes back with the normal state
    const QMargins margins = frameMargins(m_window);
    if (margins == m_marginsUsed || m_window->size() != provisionalClientSize())
        return;
    m_window->removeEventFilter(this);
    m_window->resize(shrunk(outerSize(margins), margins));
    deleteLater();
}

bool OuterSizeFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            guard::run([this] { tryFit(); });
            break;
        case QEvent::Hide:
            // Minimising hides the window too; only a real hide ends the watch.
            if (!event->spontaneous()) {
                m_window->removeEventFilter(this);
                deleteLater();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
