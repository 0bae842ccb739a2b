// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

class QWidget;

// Watches for modal message boxes while a test runs, notes what each showed
// and dismisses it with its default button, so a test never blocks on a box.
class ModalCatcher : public QObject
{
public:
    struct Box
    {
        QString objectName; // "GeneralErrorBox" or "ErrorDialog" for the tool's own
        QString title;
        QString text;
        int iconKind = 0; // QMessageBox::Icon
        Qt::TextFormat textFormat = Qt::AutoText;
        const QWidget *parent = nullptr; // for comparison only: it may be gone by now
    };

    explicit ModalCatcher(QObject *parent = nullptr);

    const QVector<Box> &boxes() const { return m_boxes; }
    void clear() { m_boxes.clear(); }
    // Boxes found but left open; a test can hold boxes open to count a stack.
    void setDismiss(bool dismiss) { m_dismiss = dismiss; }
    int openBoxes() const;
    void dismissAll();
    // Runs as each new box is first seen, before it is dismissed.
    void setOnNewBox(std::function<void()> onNewBox) { m_onNewBox = std::move(onNewBox); }

private:
    void poll();

    QTimer m_timer;
    QVector<Box> m_boxes;
    QVector<const QObject *> m_seen;
    bool m_dismiss = true;
    std::function<void()> m_onNewBox;
};
