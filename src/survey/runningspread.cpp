// SPDX-License-Identifier: MIT
#include "survey/runningspread.h"

void TRunningSpread::add(QPointF value)
{
    ++m_count;
    const QPointF before = value - m_mean;
    m_mean += before / double(m_count);
    const QPointF after = value - m_mean;
    m_xx += before.x() * after.x();
    m_yy += before.y() * after.y();
    m_xy += before.x() * after.y();
}

void TRunningSpread::merge(const TRunningSpread &other)
{
    if (other.m_count == 0)
        return;
    if (m_count == 0) {
        *this = other;
        return;
    }
    const double n = double(m_count) + double(other.m_count);
    const double weight = double(m_count) * double(other.m_count) / n;
    const QPointF delta = other.m_mean - m_mean;
    m_mean += delta * (double(other.m_count) / n);
    m_xx += other.m_xx + delta.x() * delta.x() * weight;
    m_yy += other.m_yy + delta.y() * delta.y() * weight;
    m_xy += other.m_xy + delta.x() * delta.y() * weight;
    m_count += other.m_count;
}

std::optional<QPointF> TRunningSpread::mean() const
{
    if (m_count == 0)
        return std::nullopt;
    return m_mean;
}

std::optional<TCovariance> TRunningSpread::covariance() const
{
    if (m_count < 2)
        return std::nullopt;
    const double dof = double(m_count - 1);
    return TCovariance{m_xx / dof, m_yy / dof, m_xy / dof};
}
