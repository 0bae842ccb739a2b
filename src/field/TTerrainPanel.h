// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>
#include <QPointer>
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
    // Keeps the child in the field's bottom-left corner inside the frame,
    // from now on: the shown ones stacked upwards in the order they came,
    // each in a place of its own, over the bottom control while it shows.
    void addToCorner(QWidget *child);
    // The control laid along the field's bottom edge; hidden, or gone once
    // hidden, it leaves the corner's place to the field.
    void setBottomControl(QWidget *control);

Q_SIGNALS:
    void resized();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Anchor
    {
        QWidget *child;
        int rightDistance;
    };
    QRect overlayRect() const;
    void placeCorner();

    QVector<Anchor> m_anchors;
    QVector<QWidget *> m_overlays;
    QVector<QPointer<QWidget>> m_corner;
    QPointer<QWidget> m_bottomControl;
};
