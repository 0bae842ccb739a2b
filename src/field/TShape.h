// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

// A circle drawn centred in its box, like the field's beacon and target
// markers. Its Left and Top are kept as given, even far outside the field,
// while the widget itself is only moved within a range the toolkit can draw.
class TShape : public QWidget
{
    Q_OBJECT

public:
    explicit TShape(QWidget *parent = nullptr);

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void setLeft(int left);
    void setTop(int top);
    void setBounds(int left, int top, int width, int height);

    // The centre as the bearing lines use it: Left + half(Width), Top +
    // half(Height), held to the 32-bit range for a marker placed at its edge.
    QPoint centre() const;

    void setBrushColor(const QColor &color);
    QColor brushColor() const { return m_brush; }
    void setPen(const QColor &color, int width);
    // A clear outline is not drawn, but its width still counts in the diameter.
    void setPenVisible(bool visible);
    bool penVisible() const { return m_penVisible; }

    // Diameter of the drawn circle: the smaller side less the outline width, plus 1.
    int diameter() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    int m_left = 0;
    int m_top = 0;
    QColor m_brush = Qt::white;
    QColor m_pen = Qt::black;
    int m_penWidth = 1;
    bool m_penVisible = true;
};
