// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>
#include <QVector>

// The black field. Children anchored to its top-right corner keep their
// distance from its right edge, and overlays cover it inside its frame;
// after they have followed a new size, resized() is emitted.
class TTerrainPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TTerrainPanel(QWidget *parent = nullptr);

    // Anchors the child to the top-right corner at its current distance from
    // the right edge of a panel of the given width.
    void anchorTopRight(QWidget *child, int designWidth);
    // Keeps the child over the whole field inside the frame, from now on.
    void addOverlay(QWidget *child);
    // A control laid over the field (the session's bar) is no part of the
    // field: a picture of the field leaves it out.
    static void markAsControl(QWidget *child);
    static bool isControl(const QWidget *child);

Q_SIGNALS:
    void resized();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Anchor
    {
        QWidget *child;
        int rightDistance;
    };
    QRect overlayRect() const;

    QVector<Anchor> m_anchors;
    QVector<QWidget *> m_overlays;
};
