#pragma once

#include <QColor>
#include <QWidget>

// A 13 x 13 square light: filled with LitColor while lit, NotLitColor
// otherwise, with a white top-left edge and a grey bottom-right edge.
class TApdStatusLight : public QWidget
{
    Q_OBJECT

public:
    explicit TApdStatusLight(QWidget *parent = nullptr);

    bool Lit() const;
    void setLit(bool lit); // repaints only on change

    QColor LitColor() const;
    void setLitColor(QColor color);
    QColor NotLitColor() const;
    void setNotLitColor(QColor color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_lit = false;
    QColor m_litColor{0, 255, 0};
    QColor m_notLitColor{0, 128, 0};
};
