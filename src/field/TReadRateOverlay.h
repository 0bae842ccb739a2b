// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

// The automatic reading's achieved rate, a short text on a dark box centred
// on the field's top edge, between the two beacons. The rest of the surface
// is transparent and lets the mouse through to the field below.
class TReadRateOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit TReadRateOverlay(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // Where the text's box is drawn, in this surface's pixels.
    QRect textBox() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    QString m_text;
};
