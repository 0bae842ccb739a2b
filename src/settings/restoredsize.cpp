// SPDX-License-Identifier: MIT
#include "settings/restoredsize.h"

#include <QtGlobal>

#include <algorithm>

namespace {
// The largest extent a window can take (the toolkit's QWIDGETSIZE_MAX).
constexpr qint64 MaxWindowExtent = (1 << 24) - 1;

bool within(qint64 extent, int minimum, int maximum)
{
    // Whatever minimum the window gives, an empty or inverted extent stays out.
    return extent >= std::max(minimum, 1) && extent <= maximum;
}

int windowExtent(qint64 extent)
{
    return static_cast<int>(std::clamp<qint64>(extent, 0, MaxWindowExtent));
}

} // namespace

RestoredSize restoredOuterSize(const StoredEdges &edges, Qt::Orientations stored,
                               const OuterSizeBounds &bounds, const QSize &designOuter)
{
    const qint64 width = edges.right - edges.left;
    const qint64 height = edges.bottom - edges.top;
    const bool widthFits =
        !(stored & Qt::Horizontal) || within(width, bounds.minimum.width(), bounds.maximum.width());
    const bool heightFits = !(stored & Qt::Vertical) ||
                            within(height, bounds.minimum.height(), bounds.maximum.height());
    if (!widthFits || !heightFits)
        return {designOuter, Qt::Horizontal | Qt::Vertical};
    return {QSize(windowExtent(width), windowExtent(height)), stored};
}
