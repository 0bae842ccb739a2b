// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// An etched rule along the top or the left edge of its box.
class TBevel : public QWidget
{
    Q_OBJECT

public:
    enum Shape { TopLine, LeftLine };
    TBevel(Shape shape, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape;
};
