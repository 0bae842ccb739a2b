// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;
class TRzRegIniFile;
class OuterSizeFit;

// The main window's outer size as designed, frame included.
inline constexpr QSize MainFormDesignSize(660, 698);

// Keeps the main window's placement in the settings store, section "MainForm".
class TRzFormState
{
public:
    // designOuter: the outer size the window gets when the stored one is a
    // size no window can take.
    explicit TRzFormState(TRzRegIniFile &store, QString section = QStringLiteral("MainForm"),
                          QSize designOuter = MainFormDesignSize);

    // The smallest client area the window can be used at; a stored size
    // below it (frame added) counts as one no window can take. The window
    // itself keeps no minimum: the operator may still make it smaller.
    void setUsableClientSize(QSize size) { m_usableClient = size; }

    // Creation: true when a placement has been saved ("Saved"). Raises EStoreError.
    bool CheckSaved();
    // Showing: applies the stored normal rectangle and maximised state to the
    // window, which is about to be shown. Raises EStoreError.
    void RestoreState(QWidget *window);
    // Closing: Maximized, Left, Top, Right, Bottom, Saved. Raises EStoreError;
    // the writes after a failing one are not made.
    void SaveState(QWidget *window);
    // Called as the window moves or resizes: keeps the frame it has in the
    // normal state, since a window manager may frame a maximised window
    // differently and the normal rectangle is saved with the normal frame.
    void noteWindowFrame(const QWidget *window);

private:
    std::optional<qint32> readStored(const QString &key);
    QRect normalOuterRect(const QWidget *window) const;

    TRzRegIniFile &m_store;
    QString m_section;
    QSize m_designOuter;
    QSize m_usableClient;
    // Set while a restored size waits for the window's frame to be known.
    QPointer<OuterSizeFit> m_fit;
    std::optional<QMargins> m_normalFrame;
};
