// SPDX-License-Identifier: MIT
#include "support/modalcatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

ModalCatcher::ModalCatcher(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start();
}

int ModalCatcher::openBoxes() const
{
    int count = 0;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (qobject_cast<QMessageBox *>(w) && w->isVisible())
            ++count;
    return count;
}

void ModalCatcher::dismissAll()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            QMetaObject::invokeMethod(
                box, [box] { box->done(QMessageBox::Ok); }, Qt::QueuedConnection);
}

void ModalCatcher::poll()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || !box->isVisible() || m_seen.contains(box))
            continue;
        m_seen.append(box);
        QObject::connect(box, &QObject::destroyed, this, [this, box] { m_seen.removeAll(box); });
        m_boxes.append({box->objectName(), box->windowTitle(), box->text(),
                        static_cast<int>(box->icon()), box->textFormat(), box->parentWidget()});
        if (m_onNewBox)
            m_onNewBox();
        if (m_dismiss) {
            QPointer<QMessageBox> guarded(box);
            QMetaObject::invokeMethod(
                box,
                [guarded] {
                    if (guarded)
                        guarded->done(QMessageBox::Ok);
                },
                Qt::QueuedConnection);
        }
    }
}
