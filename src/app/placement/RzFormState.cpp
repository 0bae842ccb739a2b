// SPDX-License-Identifier: MIT
#include "app/placement/RzFormState.h"

#include "base/saturate.h"

#include "app/placement/outersizefit.h"
#include "settings/RzRegIniFile.h"
#include "settings/restoredsize.h"
#include "settings/settingsnames.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <optional>

using namespace settingsnames;

namespace {

// From the window's smallest usable size (its own minimum or the one it was
// given), frame included as far as it is
// known yet, to the area of all the screens together: a window its user
// stretched across two monitors comes back as it was left.
OuterSizeBounds windowSizeBounds(const QWidget *window, QSize usableClient, const QMargins &margins)
{
    const QSize minimumClient =
        window->minimumSize().expandedTo(window->minimumSizeHint()).expandedTo(usableClient);
    QRect screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens |= screen->availableGeometry();
    const QSize maximum =
        screens.isEmpty() ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : screens.size();
    return {minimumClient.grownBy(margins), maximum};
}

} // namespace

TRzFormState::TRzFormState(TRzRegIniFile &store, QString section, QSize designOuter)
    : m_store(store), m_section(std::move(section)), m_designOuter(designOuter)
{}

bool TRzFormState::CheckSaved()
{
    return m_store.ReadFlag(m_section, KeySaved, false);
}

// The stored value of a key, or nothing when the key is missing or holds no
// integer: the caller then takes the window's own value, and knows it did.
std::optional<qint32> TRzFormState::readStored(const QString &key)
{
    const qint32 first = m_store.ReadInt(m_section, key, 0);
    if (first != 0)
        return first;
    if (m_store.ReadInt(m_section, key, 1) != 0)
        return std::nullopt;
    return 0;
}

void TRzFormState::RestoreState(QWidget *window)
{
    const QRect current = window->frameGeometry();
    const qint64 left = readStored(KeyLeft).value_or(current.left());
    const qint64 top = readStored(KeyTop).value_or(current.top());
    const std::optional<qint32> storedRight = readStored(KeyRight);
    const std::optional<qint32> storedBottom = readStored(KeyBottom);
    // Without a stored far edge the window keeps its own extent.
    const StoredEdges edges{left, top, storedRight ? *storedRight : left + current.width(),
                            storedBottom ? *storedBottom : top + current.height()};
    Qt::Orientations stored;
    if (storedRight)
        stored |= Qt::Horizontal;
    if (storedBottom)
        stored |= Qt::Vertical;

    const QMargins margins = OuterSizeFit::frameMargins(window);
    const RestoredSize size = restoredOuterSize(
        edges, stored, windowSizeBounds(window, m_usableClient, margins), m_designOuter);

    // A top-left corner on no screen (a monitor since removed) would leave the
    // window out of reach.
    QPoint topLeft(saturatedInt32(left), saturatedInt32(top));
    if (!QGuiApplication::screenAt(topLeft))
        topLeft = QPoint(0, 0);
    const QRect outer(topLeft, size.outer);

    // move() places the frame's corner, also before the frame is known. The
    // client gets the outer size less the margins known now; the watcher
    // corrects a fitted extent once the real margins are known.
    delete m_fit;
    window->move(outer.topLeft());
    window->resize(outer.size().shrunkBy(margins));
    if (size.fitted)
        m_fit = new OuterSizeFit(window, outer, margins, size.fitted);

    if (m_store.ReadFlag(m_section, KeyMaximized, false))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

QRect TRzFormState::normalOuterRect(const QWidget *window) const
{
    if (m_fit && m_fit->pending())
        return m_fit->requestedOuter();
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return window->normalGeometry().marginsAdded(
            m_normalFrame.value_or(OuterSizeFit::frameMargins(window)));
    return window->frameGeometry();
}

void TRzFormState::noteWindowFrame(const QWidget *window)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    const QMargins margins = OuterSizeFit::frameMargins(window);
    if (!margins.isNull())
        m_normalFrame = margins;
}

void TRzFormState::SaveState(QWidget *window)
{
    const QRect outer = normalOuterRect(window);
    m_store.WriteFlag(m_section, KeyMaximized, window->isMaximized());
    m_store.WriteInt(m_section, KeyLeft, outer.left());
    m_store.WriteInt(m_section, KeyTop, outer.top());
    // Right and bottom lie just outside the rectangle.
    m_store.WriteInt(m_section, KeyRight, saturatedInt32(qint64(outer.left()) + outer.width()));
    m_store.WriteInt(m_section, KeyBottom, saturatedInt32(qint64(outer.top()) + outer.height()));
    m_store.WriteFlag(m_section, KeySaved, true);
}
