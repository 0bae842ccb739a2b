// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QtGlobal>

// A window rectangle as read from the store, right and bottom just outside
// it. The edges are 32-bit values held in 64 bits, so that any two of them
// subtract without overflow.
struct StoredEdges
{
    qint64 left = 0;
    qint64 top = 0;
    qint64 right = 0;
    qint64 bottom = 0;
};

// The outer sizes a window can take: from its smallest usable size to the
// area the screens offer.
struct OuterSizeBounds
{
    QSize minimum;
    QSize maximum;
};

struct RestoredSize
{
    QSize outer;
    // The directions whose extent the window must end up with exactly, frame
    // included; in the others it keeps its own.
    Qt::Orientations fitted;
};

// The outer size a window gets from a stored rectangle. `stored` names the
// directions whose far edge came from the store; in the others the edges
// span the window's own extent, which is kept as it is. A stored extent that
// is empty, inverted, below the minimum or beyond the maximum is a size no
// window can take (a hand-edited or damaged file): the window then gets its
// designed outer size, in both directions.
RestoredSize restoredOuterSize(const StoredEdges &edges, Qt::Orientations stored,
                               const OuterSizeBounds &bounds, const QSize &designOuter);
