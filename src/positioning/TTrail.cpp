// SPDX-License-Identifier: MIT
#include "positioning/TTrail.h"

namespace {
constexpr int NewestAlpha = 255;
constexpr int OldestAlpha = 40;
} // namespace

void TTrail::add(QPoint centre)
{
    if (m_ring.size() < Capacity) {
        m_ring.append(centre);
        return;
    }
    m_ring[m_oldest] = centre;
    m_oldest = (m_oldest + 1) % Capacity;
}

void TTrail::clear()
{
    m_ring.clear();
    m_oldest = 0;
}

QPoint TTrail::at(int index) const
{
    return m_ring.at((m_oldest + index) % int(m_ring.size()));
}

QVector<QPoint> TTrail::points() const
{
    QVector<QPoint> inOrder;
    inOrder.reserve(m_ring.size());
    for (int i = 0; i < size(); ++i)
        inOrder.append(at(i));
    return inOrder;
}

int trailDotAlpha(int index, int count)
{
    if (count <= 1)
        return NewestAlpha;
    return OldestAlpha + (NewestAlpha - OldestAlpha) * index / (count - 1);
}
