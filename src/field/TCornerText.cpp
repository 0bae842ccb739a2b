// SPDX-License-Identifier: MIT
#include "field/TCornerText.h"

#include "field/TTerrainPanel.h"

#include <QEvent>
#include <QPainter>

namespace {
// Draws a small text box that follows another widget, its overlay. An event filter on the overlay
// reports when it is shown, hidden or restacked, and the box then updates its own visibility or
// place in the stack. A new text resizes the box before visibility is decided again.
constexpr int TextPointSize = 8;
constexpr int Padding = 3;
} // namespace

TCornerText::TCornerText(QWidget &overlay) : QWidget(overlay.parentWidget()), m_overlay(overlay)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    QWidget::setVisible(false);
    stackUnder(&m_overlay);
    m_overlay.installEventFilter(this);
    if (auto *terrain = qobject_cast<TTerrainPanel *>(parentWidget()))
        terrain->addToCorner(this);
}

QFont TCornerText::textFont() const
{
    QFont small = font();
    small.setPointSize(TextPointSize);
    return small;
}

void TCornerText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    const QFontMetrics metrics(textFont());
    // The padding counts twice, once for each side; painting uses the same font, so the centred
    // text fits.
    resize(metrics.horizontalAdvance(m_text) + 2 * Padding, metrics.height() + 2 * Padding);
    update();
    follow();
}

void TCornerText::follow()
{
    // Asks for the overlay's own hidden flag, not whether it is on screen, so the answer holds
    // even while the parent is not shown yet.
    setVisible(!m_overlay.isHidden() && !m_text.isEmpty());
}

bool TCornerText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_overlay) {
        switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            follow();
            break;
        case QEvent::ZOrderChange:
            // Wherever the overlay goes, just under it.
            stackUnder(&m_overlay);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCornerText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(textFont());
    painter.fillRect(rect(), QColor(0, 0, 0, 200));
    painter.setPen(QColor(220, 220, 220));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
