// SPDX-License-Identifier: MIT
#pragma once

#include <QLine>
#include <QVector>
#include <QWidget>

// The transparent surface over the field on which the bearing lines are drawn.
// The toolkit only draws inside a paint event, so the lines are kept and drawn
// again on every repaint until the next display step replaces or clears them.
class TPaintBox : public QWidget
{
    Q_OBJECT

public:
    explicit TPaintBox(QWidget *parent = nullptr);

    // A red line between two points given in the parent panel's pixels.
    void addLine(QPoint from, QPoint to);
    void clearLines();
    const QVector<QLine> &lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Asks for the part of the surface a line runs over to be drawn again.
    void updateAround(const QLine &line);

    QVector<QLine> m_lines;
};
