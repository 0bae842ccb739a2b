// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

// A short text on a dark box that an overlay of the field shows in the
// field's bottom-left corner (the angles the tracker refused, the survey's
// scale): shown while its overlay is and it has a text, and stacked by the
// field with the corner's other boxes. It lets the mouse through.
class TCornerText : public QWidget
{
    Q_OBJECT

public:
    // Beside `overlay`, in the same parent, just under it.
    explicit TCornerText(QWidget &overlay);

    void setText(const QString &text);
    QString text() const { return m_text; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;
    void follow();

    QWidget &m_overlay;
    QString m_text;
};
