// SPDX-License-Identifier: MIT
#pragma once

#include <QGroupBox>

// A group of controls under a flat one-pixel frame in the palette's dark
// colour, its title over the frame's top line, 8 pixels from the left edge.
// It draws itself: a style sheet would give the same pixels, but would also
// send every control of the group through the style sheet machinery when the
// window is first shown.
class TRzGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit TRzGroupBox(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
