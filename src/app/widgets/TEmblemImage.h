// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

// The window's picture, the emblem centred. The emblem is drawn once, when it
// is first needed: at the picture's first paint, or at the event loop's first
// pass, whichever comes first; it then also becomes the application's window
// icon if there is none yet. Drawing it loads the bold face and starts the
// painter's helper threads for its smoothed beams, which the window needs
// only once it is on screen.
class TEmblemImage : public QLabel
{
    Q_OBJECT

public:
    explicit TEmblemImage(QWidget *parent = nullptr);

    // Draws the emblem if it is not drawn yet.
    void ensureDrawn();

protected:
    void paintEvent(QPaintEvent *event) override;
};
