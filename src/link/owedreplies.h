// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <deque>

// The requests of one beacon whose reply may still come. A reply that misses
// its reading's deadline can arrive in the middle of a later reading, and
// nothing in its bytes says which request it answers: while an earlier
// request of the beacon is still owed its reply, whatever that beacon sends
// during a reading may be the old reply, so the reading must not take it.
//
// A request is settled by an end marker, by a reply seen to have come
// without one, or by age: a beacon answers within milliseconds, and a reply
// not come LateReplyTenths after its request is taken as lost. An end marker
// settles the newest request, so the oldest doubt is the one that lasts.
class TOwedReplies
{
public:
    // 200 ms, in tenths of a millisecond: well beyond the latest reply that
    // beacons were seen to send, and still short enough that a silent reply
    // costs only a few readings at the shortest period.
    static constexpr qint64 LateReplyTenths = 2000;

    // Whether a request may still be answered at `nowTenths`; forgets those
    // that no longer can.
    bool doubtfulAt(qint64 nowTenths);
    void requested(qint64 atTenths);
    // `count` replies have been settled, by end markers or as replies that
    // came without one.
    void settled(int count);

private:
    std::deque<qint64> m_sentTenths;
};
