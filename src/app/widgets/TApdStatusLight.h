// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

// A 13 x 13 indicator: filled with LitColor while lit, NotLitColor otherwise,
// with a white line along its top and left edges and a grey one along its
// bottom and right edges.
class TApdStatusLight : public QWidget
{
    Q_OBJECT

public:
    explicit TApdStatusLight(QWidget *parent = nullptr);

    bool Lit() const { return m_lit; }
    void setLit(bool lit); // repaints only on a change
    QColor LitColor() const { return m_litColor; }
    void setLitColor(QColor color);
    QColor NotLitColor() const { return m_notLitColor; }
    void setNotLitColor(QColor color);
    QSize sizeHint() const override { return {13, 13}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_lit = false;
    QColor m_litColor{0, 255, 0};
    QColor m_notLitColor{0, 128, 0};
};
