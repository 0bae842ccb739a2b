// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QVector>

// The centres of the last placed targets, oldest first, in pixels from the
// centre of beacon A: beacon A never moves, so a resize leaves them true.
// Past Capacity, each new centre pushes out the oldest.
class TTrail
{
public:
    static constexpr int Capacity = 100;

    void add(QPoint centre);
    void clear();
    int size() const { return int(m_ring.size()); }
    bool isEmpty() const { return m_ring.isEmpty(); }
    // The i-th centre, 0 the oldest.
    QPoint at(int index) const;
    QVector<QPoint> points() const;

private:
    QVector<QPoint> m_ring;
    int m_oldest = 0; // where the oldest is once the ring is full
};

// The opacity (0-255) of the i-th of `count` dots, 0 the oldest: the newest
// opaque, older ones fainter, the oldest still visible on black.
int trailDotAlpha(int index, int count);
