// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>
#include <QVector>

// The black field. Children anchored to its top-right corner keep their
// distance from its right edge; after they have moved, resized() is emitted.
class TTerrainPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TTerrainPanel(QWidget *parent = nullptr);

    // Anchors the child to the top-right corner at its current distance from
    // the right edge of a panel of the given width.
    void anchorTopRight(QWidget *child, int designWidth);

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
    QVector<Anchor> m_anchors;
};
