// SPDX-License-Identifier: MIT
#include "survey/nearestrank.h"

#include "base/nearestrank.h"

#include <algorithm>
#include <iterator>

std::size_t TNearestRank::rank() const
{
    return nearestRank(m_percent, m_lower.size() + m_upper.size());
}

void TNearestRank::add(double value)
{
    if (!m_lower.empty() && value <= *m_lower.rbegin())
        m_lower.insert(value);
    else
        m_upper.insert(value);
    rebalance();
}

void TNearestRank::remove(double value)
{
    if (!m_lower.empty() && value <= *m_lower.rbegin()) {
        const auto found = m_lower.find(value);
        if (found != m_lower.end())
            m_lower.erase(found);
    } else {
        const auto found = m_upper.find(value);
        if (found != m_upper.end())
            m_upper.erase(found);
    }
    rebalance();
}

void TNearestRank::clear()
{
    m_lower.clear();
    m_upper.clear();
}

void TNearestRank::rebalance()
{
    if (m_lower.empty() && m_upper.empty())
        return;
    const std::size_t wanted = rank();
    while (m_lower.size() > wanted) {
        const auto largest = std::prev(m_lower.end());
        m_upper.insert(*largest);
        m_lower.erase(largest);
    }
    while (m_lower.size() < wanted && !m_upper.empty()) {
        m_lower.insert(*m_upper.begin());
        m_upper.erase(m_upper.begin());
    }
}

std::optional<double> TNearestRank::value() const
{
    if (m_lower.empty())
        return std::nullopt;
    return *m_lower.rbegin();
}
