// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Traffic times are tenths of a millisecond on a monotonic clock.
inline constexpr qint64 NanosecondsPerTenth = 100000;

// When the traffic with the beacons happened: the reader times each reply
// and each reading by it. Live, every byte that passes the lines is stamped
// as it goes, and a recorded session keeps those same stamps; played back,
// the clock gives the recorded times again, so a reply takes as long on
// replay as it took when it came.
class TTrafficClock
{
public:
    virtual ~TTrafficClock() = default;
    // The time of the byte just handed to a line or taken from it.
    virtual qint64 lastByteTenths() = 0;
    // The time now.
    virtual qint64 nowTenths() = 0;
};

// What sees every byte that passes the beacons' lines, and stamps it.
class TTrafficTap : public TTrafficClock
{
public:
    virtual void sent(char line, const QByteArray &text) = 0;
    virtual void received(char line, quint8 byte) = 0;
};
