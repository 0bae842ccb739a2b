// SPDX-License-Identifier: MIT
// The bytes the two beacons answer, as a reading takes them in and turns
// them into angles and a position: no byte sequence gives an angle that is
// the end marker, an angle the reply did not carry, or a position that is
// not a finite number.
//
// The input: a head that sets the table, then the bytes the lines deliver,
// two input bytes each: the line (A when the first byte is even, B when
// odd) and the byte. As in a reading, a reply is over once both end markers
// came, or at the end of the input (its deadline); the bytes after it start
// the next one.
#include "fuzzcheck.h"

#include "base/errors.h"
#include "base/protocol.h"
#include "link/replycollector.h"
#include "positioning/millimetres.h"
#include "positioning/readingfeed.h"
#include "positioning/tableposes.h"
#include "positioning/triangulation.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// Reads the input front to back; past its end, zeros.
class InputBytes
{
public:
    InputBytes(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_at >= m_size; }
    std::uint8_t byte() { return atEnd() ? 0 : m_data[m_at++]; }
    std::uint16_t word() { return std::uint16_t(byte() | (byte() << 8)); }
    double real()
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= std::uint64_t(byte()) << (8 * i);
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

struct Table
{
    float baselinePixels = 0.0f;
    int distanceMm = 3000;
    std::optional<TTablePoses> calibration;
};

// A calibration's numbers as a calibration or a session file may hold them:
// finite, and no table reaches a thousand kilometres.
std::optional<double> poseNumber(double value)
{
    return std::abs(value) <= 1e9 ? std::optional<double>(value) : std::nullopt;
}

Table tableOf(InputBytes &input)
{
    Table table;
    const std::uint8_t flags = input.byte();
    // The field's width between the markers, in pixels, up to a very wide screen.
    table.baselinePixels = float(input.word() % 8192) + float(input.byte()) / 256.0f;
    table.distanceMm = 100 + input.word() % 99901; // the setting's range, 100 to 100000
    if (flags & 1) {
        double values[6];
        for (double &value : values) {
            const std::optional<double> number = poseNumber(input.real());
            if (!number)
                return table;
            value = *number;
        }
        table.calibration =
            TTablePoses{{values[0], values[1], values[2]}, {values[3], values[4], values[5]}};
    }
    return table;
}

bool finite(const std::optional<QPointF> &point)
{
    return !point || (std::isfinite(point->x()) && std::isfinite(point->y()));
}

void place(const Table &table, quint8 angleA, quint8 angleB)
{
    try {
        triangulate(angleA, angleB, table.baselinePixels);
    } catch (const EFloatError &) {
        // Refused with the run-time's text, which the window shows.
    }
    FUZZ_CHECK(finite(positionMm(angleA, angleB, table.distanceMm)));
    FUZZ_CHECK(finite(tablePositionMm(angleA, angleB, table.calibration, table.distanceMm)));
}

// Which angle a reply should give: its last byte that is not the end marker.
struct Expected
{
    std::optional<quint8> angle;
    void take(quint8 byte)
    {
        if (byte != protocol::EndMarker)
            angle = byte;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    InputBytes input(data, size);
    const Table table = tableOf(input);
    TBeaconReply replyA;
    TBeaconReply replyB;
    Expected expectedA;
    Expected expectedB;
    bool pending = false;
    const auto endReading = [&] {
        FUZZ_CHECK(replyA.receivedAngle() == expectedA.angle);
        FUZZ_CHECK(replyB.receivedAngle() == expectedB.angle);
        FUZZ_CHECK(replyA.angleReceived() == expectedA.angle.has_value());
        if (replyA.angleReceived())
            FUZZ_CHECK(replyA.angle() != protocol::EndMarker);
        if (replyA.angleReceived() && replyB.angleReceived())
            place(table, replyA.angle(), replyB.angle());
        replyA.clear();
        replyB.clear();
        FUZZ_CHECK(!replyA.endSeen() && !replyA.receivedAngle());
        expectedA = {};
        expectedB = {};
        pending = false;
    };
    while (!input.atEnd()) {
        const bool lineB = input.byte() & 1;
        const quint8 byte = input.byte();
        (lineB ? replyB : replyA).take(byte);
        (lineB ? expectedB : expectedA).take(byte);
        pending = true;
        if (replyA.endSeen() && replyB.endSeen())
            endReading();
    }
    if (pending)
        endReading();
    return 0;
}
