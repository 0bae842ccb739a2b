// SPDX-License-Identifier: MIT
// A recorded session of 10 000 readings played back as fast as possible
// through the player and its reader, with no window: readings per second,
// and the resident memory early in the playback against at its end.
#include "benchsupport.h"

#include "link/TBeaconLine.h"
#include "link/TPositionReader.h"
#include "session/session.h"
#include "session/sessionplayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr double TargetReadingsPerSecond = 2000.0;
constexpr double TargetGrowthPercent = 5.0;

class CountingLog : public TTrafficLog
{
public:
    void addLine(const QString &, const QVariantList &) override { ++lines; }
    qint64 lines = 0;
};

// Readings 2 s apart, replies after about 20 ms; every 50th one B silent.
QByteArray generatedSession(int readings)
{
    TSessionSettings settings;
    settings.start = QDateTime(QDate(2026, 12, 16), QTime(18, 0));
    QByteArray text = sessionSignature() + sessionHeaderText(settings);
    // Appends one byte event to the session text. Events are written in the order of the calls, so
    // the loop below has to make them in ascending time.
    const auto byte = [&text](qint64 tenths, char line, bool sent, int value) {
        TSessionEvent event;
        event.tenths = tenths;
        event.line = line;
        event.sent = sent;
        event.byte = quint8(value);
        text += sessionEventLine(event);
    };
    for (int i = 0; i < readings; ++i) {
        // Times count in tenths of a millisecond: 20000 is the 2 s between readings. Reading 3
        // starts at 60005, that is 6000.5 ms into the session.
        const qint64 at = qint64(i) * 20000 + 5;
        byte(at, 'A', true, 0x3F);
        byte(at, 'B', true, 0x3F);
        // The remainders vary delays and values without upsetting the order: A's last byte comes
        // at most 207 tenths after the query, B's first at least 210. Reading 8 has A answer 98 at
        // +201 and B answer 108 at +213.
        byte(at + 200 + i % 7, 'A', false, 90 + i % 20);
        byte(at + 201 + i % 7, 'A', false, 0xFF);
        // Readings 49, 99 and so on get a timeout in place of B's two bytes, one tenth before the
        // next query: reading 49 starts at 980005, times out at 1000004, and reading 50 starts at
        // 1000005.
        if (i % 50 == 49) {
            TSessionEvent timeout;
            timeout.kind = TSessionEvent::Kind::Timeout;
            timeout.tenths = at + 20000 - 1;
            text += sessionEventLine(timeout);
            continue;
        }
        byte(at + 210 + i % 5, 'B', false, 100 + i % 30);
        byte(at + 211 + i % 5, 'B', false, 0xFF);
    }
    return text + sessionEndLine();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = !qEnvironmentVariableIsEmpty("ORVELA_BENCH_QUICK");
    const int readings = quick ? 1000 : 10000;

    TSession session = parseSession(generatedSession(readings), QStringLiteral("generated"));
    if (!session.problems.isEmpty())
        throw BenchFailure("the generated session does not read back");
    CountingLog log;
    TSessionPlayer player(std::move(session), log);
    player.setSpeed(TSessionPlayer::Speed::Fastest);
    int results = 0;
    std::optional<qint64> earlyKb;
    // Runs for each reading that falls due. The readings with B silent must give a result too,
    // since the total is compared with the full count after the playback.
    player.setReadingDue([&] {
        if (player.reader().read())
            ++results;
        // The early figure is taken after a tenth of the readings: 1000 of 10000, or 100 of 1000
        // in a quick run.
        if (results == readings / 10)
            earlyKb = residentKb();
        return true;
    });
    QObject::connect(&player, &TSessionPlayer::finished, &app, [&app] { app.quit(); });

    QElapsedTimer clock;
    clock.start();
    player.start();
    app.exec();
    // The time is taken before the memory is read, so that reading does not count in the rate.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const std::optional<qint64> endKb = residentKb();

    if (results != readings)
        throw BenchFailure("the playback did not give every reading");
    const double perSecond = double(readings) / seconds;
    std::printf("%d readings played back as fast as possible in %.2f s (%lld console lines)\n",
                readings, seconds, static_cast<long long>(log.lines));
    std::printf("readings per second                 %9.0f   target >= %.0f   %s\n", perSecond,
                TargetReadingsPerSecond, verdict(perSecond >= TargetReadingsPerSecond));
    // Without both memory figures no growth line is printed. Going from 40000 to 41000 KiB would
    // print +2.5 %, within the target.
    if (earlyKb && endKb) {
        const double growth = 100.0 * double(*endKb - *earlyKb) / double(*earlyKb);
        std::printf("resident memory at %d readings -> end  %.1f -> %.1f MiB (%+.1f %%)   target "
                    "<= %.0f %% growth   %s\n",
                    readings / 10, double(*earlyKb) / 1024.0, double(*endKb) / 1024.0, growth,
                    TargetGrowthPercent, verdict(growth <= TargetGrowthPercent));
    }
    return 0;
}
