// SPDX-License-Identifier: MIT
// A recorded session's lines, as a replay reads them: whatever the file
// holds, the reading keeps its bounds, and what it read writes back as lines
// that read again the same.
#include "fuzzcheck.h"

#include "base/errors.h"
#include "session/session.h"

#include <cstddef>
#include <cstdint>

namespace {

const QString Path = QStringLiteral("fuzz.orvela-session");

void checkBounds(const TSession &session)
{
    FUZZ_CHECK(session.problems.size() <= MostKeptProblems);
    FUZZ_CHECK(session.problemCount >= session.problems.size());
    for (const TSessionProblem &problem : session.problems) {
        // The signature is line 1: a problem is on a later one.
        FUZZ_CHECK(problem.lineNumber >= 2);
        // The quoted start and its "…".
        FUZZ_CHECK(problem.text.size() <= MostQuotedChars + 1);
        FUZZ_CHECK(!sessionProblemText(problem).isEmpty());
    }
    qsizetype marks = 0;
    for (const TSessionEvent &event : session.events) {
        FUZZ_CHECK(event.tenths >= 0);
        if (event.kind == TSessionEvent::Kind::Byte)
            FUZZ_CHECK(event.line == 'A' || event.line == 'B');
        if (event.kind == TSessionEvent::Kind::Mark)
            ++marks;
    }
    FUZZ_CHECK(marks == session.marks.size());
    for (const TSessionMark &mark : session.marks)
        FUZZ_CHECK(mark.point > 0 && mark.readings > 0);
    FUZZ_CHECK(session.settings.distanceMm > 0 && session.settings.periodMs > 0);
    sessionPlaybackNotes(session, Path);
}

// The session as the recorder would write it.
QByteArray written(const TSession &session)
{
    QByteArray text = sessionSignature() + sessionHeaderText(session.settings);
    qsizetype mark = 0;
    for (const TSessionEvent &event : session.events) {
        text += event.kind == TSessionEvent::Kind::Mark
                    ? sessionMarkLine(event.tenths, session.marks[mark++])
                    : sessionEventLine(event);
    }
    if (session.ended)
        text += sessionEndLine();
    return text;
}

bool sameEvent(const TSessionEvent &a, const TSessionEvent &b)
{
    return a.kind == b.kind && a.tenths == b.tenths &&
           (a.kind != TSessionEvent::Kind::Byte ||
            (a.line == b.line && a.sent == b.sent && a.byte == b.byte));
}

bool sameMark(const TSessionMark &a, const TSessionMark &b)
{
    return a.point == b.point && a.xMm == b.xMm && a.yMm == b.yMm && a.readings == b.readings;
}

bool samePoses(const std::optional<TTablePoses> &a, const std::optional<TTablePoses> &b)
{
    if (!a || !b)
        return !a && !b;
    const auto same = [](const TBeaconPose &p, const TBeaconPose &q) {
        return p.xMm == q.xMm && p.yMm == q.yMm && p.offsetSteps == q.offsetSteps;
    };
    return same(a->a, b->a) && same(a->b, b->b);
}

void checkRoundTrip(TSession session)
{
    // The recorder always writes a start; one that the file lacked stands in.
    if (!session.settings.start.isValid())
        session.settings.start = QDateTime(QDate(2026, 12, 16), QTime(18, 40));
    const TSession again = parseSession(written(session), Path);
    FUZZ_CHECK(again.problemCount == 0);
    FUZZ_CHECK(again.settings.start == session.settings.start);
    FUZZ_CHECK(again.settings.distanceMm == session.settings.distanceMm);
    FUZZ_CHECK(again.settings.periodMs == session.settings.periodMs);
    FUZZ_CHECK(samePoses(again.settings.calibration, session.settings.calibration));
    FUZZ_CHECK(again.ended == session.ended);
    FUZZ_CHECK(again.events.size() == session.events.size());
    for (qsizetype i = 0; i < session.events.size(); ++i)
        FUZZ_CHECK(sameEvent(again.events[i], session.events[i]));
    FUZZ_CHECK(again.marks.size() == session.marks.size());
    for (qsizetype i = 0; i < session.marks.size(); ++i)
        FUZZ_CHECK(sameMark(again.marks[i], session.marks[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // As it stands: a first line that is not the signature is refused.
    try {
        checkBounds(parseSession(input, Path));
        FUZZ_CHECK(input.startsWith(sessionSignature()));
    } catch (const EAppError &) {
        FUZZ_CHECK(!input.startsWith(sessionSignature()));
    }
    // Behind the signature, so that every input reaches the lines after it.
    const TSession session = parseSession(sessionSignature() + input, Path);
    checkBounds(session);
    checkRoundTrip(session);
    return 0;
}
