// SPDX-License-Identifier: MIT
#include "link/owedreplies.h"

bool TOwedReplies::doubtfulAt(qint64 nowTenths)
{
    while (!m_sentTenths.empty() && nowTenths - m_sentTenths.front() >= LateReplyTenths)
        m_sentTenths.pop_front();
    return !m_sentTenths.empty();
}

void TOwedReplies::requested(qint64 atTenths)
{
    m_sentTenths.push_back(atTenths);
}

void TOwedReplies::settled(int count)
{
    for (; count > 0 && !m_sentTenths.empty(); --count)
        m_sentTenths.pop_back();
}
