// SPDX-License-Identifier: MIT
#include "tracking/streamrecord.h"

#include <cmath>
#include <optional>

namespace {

// Written by hand, not through QJsonObject, so that the keys keep the order
// a reader of the raw datagrams expects.
class TJsonObjectText
{
public:
    // The value goes in as it stands, so it must already be valid JSON: a number, a quoted text,
    // null or a closed object. The key is not escaped either. The first call opens the brace and
    // later ones write a comma, as in {"a":12,"b":null.
    void add(const char *key, const QByteArray &value)
    {
        m_text += m_text.isEmpty() ? '{' : ',';
        m_text += '"';
        m_text += key;
        m_text += "\":";
        m_text += value;
    }
    // Returns a closed copy and leaves the text itself open.
    QByteArray close() const { return m_text.isEmpty() ? QByteArrayLiteral("{}") : m_text + '}'; }

private:
    QByteArray m_text;
};

const QByteArray Null = QByteArrayLiteral("null");

// One decimal, as the position log writes its millimetres and milliseconds:
// a value that rounds to zero reads "0.0", never "-0.0".
QByteArray tenthsNumber(double value)
{
    // JSON has no way to write NaN or infinity, and either one would make the whole datagram
    // unreadable to a parser.
    if (!std::isfinite(value))
        return Null;
    // -0.04 becomes -0.4, then rounds to -0.0, which compares equal to 0.0 and is replaced by it.
    // 12.34 becomes 123 and is written 12.3.
    const double tenths = std::round(value * 10.0);
    return QByteArray::number(tenths == 0.0 ? 0.0 : tenths / 10.0, 'f', 1);
}

QByteArray tenthsNumber(const std::optional<double> &value)
{
    return value ? tenthsNumber(*value) : Null;
}

// A covariance spans tenths to metres squared: six significant digits.
QByteArray varianceNumber(double value)
{
    // Large values take an exponent, which JSON allows: 1234567 is written 1.23457e+06.
    return std::isfinite(value) ? QByteArray::number(value, 'g', 6) : Null;
}

// A missing byte is null, so that it cannot be mistaken for a byte whose value is 0.
QByteArray byteNumber(const std::optional<quint8> &byte)
{
    return byte ? QByteArray::number(int(*byte)) : Null;
}

// Seconds since the epoch with their milliseconds, worked out in integers so
// that no rounding touches the milliseconds: 1765966800123 is 1765966800.123.
QByteArray secondsNumber(qint64 ms)
{
    const QByteArray sign = ms < 0 ? QByteArrayLiteral("-") : QByteArray();
    // Negating the lowest qint64 would overflow; the unsigned subtraction gives its magnitude for
    // every value. -1500 gives 1500 here and is written -1.500.
    const quint64 magnitude = ms < 0 ? quint64(0) - quint64(ms) : quint64(ms);
    // The remainder is padded to three digits: 5 ms is 0.005, and would read as half a second
    // without the zeros.
    return sign + QByteArray::number(magnitude / 1000) + '.' +
           QByteArray::number(magnitude % 1000).rightJustified(3, '0');
}

QByteArray statusText(TTrackStatus status)
{
    switch (status) {
    case TTrackStatus::Ok:
        return QByteArrayLiteral("\"ok\"");
    case TTrackStatus::Timeout:
        return QByteArrayLiteral("\"timeout\"");
    case TTrackStatus::Rejected:
        return QByteArrayLiteral("\"rejected\"");
    case TTrackStatus::Restarted:
        return QByteArrayLiteral("\"restarted\"");
    }
    // The switch has no default, so that a compiler can warn of a status added without its text; a
    // value outside the enum ends here.
    return Null;
}

// When one beacon's angle was taken: its request plus its reply time.
std::optional<qint64> angleMomentTenths(const TReading &reading, const std::optional<quint8> &angle,
                                        const std::optional<double> &replyMs)
{
    if (!angle || !replyMs)
        return std::nullopt;
    // The moments are in tenths of a millisecond and the reply time in milliseconds: a start at
    // 1000 and a reply of 12.34 ms give 1000 + 123 = 1123.
    return reading.startedTenths + std::llround(*replyMs * 10.0);
}

} // namespace

qint64 positionMomentTenths(const TTrackedReading &reading)
{
    // The same test as in streamObject(), so that the moment always belongs to the position sent
    // with it: the tracker's when it has an estimate, the raw reading's otherwise.
    if (reading.tracking && reading.step.estimate)
        return reading.step.estimate->atTenths;
    const TReading &taken = reading.placed.reading;
    const std::optional<qint64> a = angleMomentTenths(taken, taken.angleA, taken.replyMsA);
    const std::optional<qint64> b = angleMomentTenths(taken, taken.angleB, taken.replyMsB);
    if (a && b)
        return *a + (*b - *a) / 2;
    if (a || b)
        return a ? *a : *b;
    // With no dated angle at all, the reading's end is the only moment left.
    return taken.endedTenths;
}

// When the clock's origin is known the moment is counted from it, and `endedMs` is not used.
// Otherwise it is counted back from `endedMs`: an end at 5000 tenths and a moment at 4880 lie 120
// tenths apart, so 12 ms are taken off.
qint64 positionTimestampMs(const TTrackedReading &reading, qint64 endedMs)
{
    const TReadingClock &clock = reading.placed.reading.clock;
    if (clock.originMs)
        return *clock.originMs + positionMomentTenths(reading) / 10;
    const qint64 agoTenths = reading.placed.reading.endedTenths - positionMomentTenths(reading);
    return endedMs - agoTenths / 10;
}

quint64 TStreamSequence::next(const TReadingClock &clock)
{
    // Compared before the id is stored: a reading from another clock starts the count again, and
    // its number is 1.
    if (clock.id != m_clockId)
        m_last = 0;
    m_clockId = clock.id;
    return ++m_last;
}

void TStreamSequence::restart()
{
    // The clock's id is kept, as a zero count is enough for the next number to be 1.
    m_last = 0;
}

QByteArray streamObject(const TTrackedReading &reading, quint64 seq, qint64 timestampMs,
                        qint64 sentMs)
{
    const TReading &taken = reading.placed.reading;
    const std::optional<QPointF> &raw = reading.placed.mm;
    // Points into `reading` and holds for this call alone. It is null when tracking is off or the
    // tracker has no estimate, and the lambdas below then write null for velocity and covariance.
    const TTrackEstimate *estimate =
        reading.tracking && reading.step.estimate ? &*reading.step.estimate : nullptr;

    std::optional<QPointF> position = raw;
    // The estimate wins over the raw position and also stands in when the reading placed nothing;
    // the raw one is still sent under "raw".
    if (estimate)
        position = estimate->positionMm;
    const auto coordinate = [](const std::optional<QPointF> &point, bool x) {
        return point ? tenthsNumber(x ? point->x() : point->y()) : Null;
    };
    const auto velocity = [estimate](bool x) {
        return estimate ? tenthsNumber(x ? estimate->velocityMmS.x() : estimate->velocityMmS.y())
                        : Null;
    };
    // The member pointer picks the covariance term, so the three terms share one null test.
    const auto variance = [estimate](double TTrackEstimate::*member) {
        return estimate ? varianceNumber(estimate->*member) : Null;
    };

    TJsonObjectText rawObject;
    rawObject.add("a", byteNumber(taken.angleA));
    rawObject.add("b", byteNumber(taken.angleB));
    rawObject.add("x_mm", coordinate(raw, true));
    rawObject.add("y_mm", coordinate(raw, false));
    rawObject.add("t_a_ms", tenthsNumber(taken.replyMsA));
    rawObject.add("t_b_ms", tenthsNumber(taken.replyMsB));

    TJsonObjectText object;
    // The order of these calls is the order of the keys in the datagram.
    object.add("v", QByteArray::number(StreamFormatVersion));
    object.add("seq", QByteArray::number(seq));
    object.add("timestamp", secondsNumber(timestampMs));
    object.add("sent", secondsNumber(sentMs));
    object.add("x_mm", coordinate(position, true));
    object.add("y_mm", coordinate(position, false));
    object.add("vx_mm_s", velocity(true));
    object.add("vy_mm_s", velocity(false));
    object.add("cov_xx", variance(&TTrackEstimate::covXX));
    object.add("cov_xy", variance(&TTrackEstimate::covXY));
    object.add("cov_yy", variance(&TTrackEstimate::covYY));
    object.add("raw", rawObject.close());
    object.add("status", statusText(reading.status()));
    // The newline ends the record, so datagrams written one after the other to a file make one
    // object a line.
    return object.close() + '\n';
}
