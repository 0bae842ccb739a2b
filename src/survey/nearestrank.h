// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <set>

// The nearest-rank percentile of a collection that grows and shrinks one
// value at a time: the k-th smallest value, k = ceil(percent × n / 100)
// (at least 1), so that no interpolation makes up a value the collection
// never held. The k smallest values are kept apart from the others, so that
// adding or removing a value costs a logarithm of the count, and asking
// costs nothing.
class TNearestRank
{
public:
    explicit TNearestRank(int percent) : m_percent(percent) {}

    void add(double value);
    // Removes one copy of `value`, which must have been added.
    void remove(double value);
    void clear();

    std::optional<double> value() const;

private:
    std::size_t rank() const;
    void rebalance();

    int m_percent;
    std::multiset<double> m_lower; // the `rank()` smallest
    std::multiset<double> m_upper; // the others
};
