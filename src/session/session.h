// SPDX-License-Identifier: MIT
#pragma once

#include "base/beaconposes.h"
#include "base/quotedline.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// A recorded session: plain text in UTF-8, one item a line, LF line ends.
//
//   orvela-session 1                      first line, the format and its version
//   # any comment                         lines starting with "#", and empty lines, say nothing
//   start 2026-12-16T18:40:00.123         local time the recording started, ISO 8601
//   distance-mm 3000                      distance between the beacons
//   calibration none                      or: calibration AX AY AOFFSET BX BY BOFFSET
//   period-ms 2000                        automatic reading's period
//   12.5 A tx 3F                          a byte: time, line, direction, byte in hex
//   2013.0 timeout                        a reading's wait ended by its deadline
//   2013.0 stop                           a reading's wait ended by a stop
//   2013.0 failed                         a reading's wait ended by a line that failed
//   2013.0 survey-point 3 1250 750 20     the survey's point 3 (counted from 1),
//                                         truly at x 1250 mm, y 750 mm, takes the
//                                         reading this line follows and the next
//                                         ones, 20 in all
//   2013.0 survey-closed                  the survey's window closed while a point
//                                         took readings: it takes no more
//   end                                   last line of a recording stopped cleanly
//
// Times are milliseconds from the start of the recording on a monotonic
// clock, with one decimal. A byte's time is when it was handed to its line
// (tx) or taken from it (rx).

// The settings that shape a position, as they were when the recording began.
struct TSessionSettings
{
    QDateTime start;
    int distanceMm = 3000;
    // The beacons' poses of a calibration in force; nothing without one.
    std::optional<TTablePoses> calibration;
    int periodMs = 2000;
};

// The survey's point `point` (counted from 1), truly at (xMm, yMm) on the
// table, takes `readings` readings: the one whose request the mark follows
// (the mark is written once that reading is over, before the next request)
// and the ones after it.
struct TSessionMark
{
    int point = 1;
    double xMm = 0.0;
    double yMm = 0.0;
    int readings = 1;
};

struct TSessionEvent
{
    enum class Kind { Byte, Timeout, Stop, Failed, Mark, SurveyClosed };
    Kind kind = Kind::Byte;
    // Tenths of a millisecond from the start.
    qint64 tenths = 0;
    // Line 'A' or 'B', and whether the byte was sent; bytes only.
    char line = 'A';
    bool sent = false;
    quint8 byte = 0;
};

// A line that could not be read, and the start of what it held: a line of a
// megabyte would freeze the box that shows it.
struct TSessionProblem
{
    int lineNumber = 0;
    QString text;
};

struct TSession
{
    TSessionSettings settings;
    QList<TSessionEvent> events;
    // The survey's marks, the n-th for the n-th event of kind Mark: kept
    // apart, so that the millions of bytes do not carry their fields.
    QList<TSessionMark> marks;
    // The first unreadable lines; a corrupt file may hold millions of them.
    QList<TSessionProblem> problems;
    // Every unreadable line, kept or not.
    int problemCount = 0;
    // The "end" line came: the recording was stopped cleanly.
    bool ended = false;
};

// "orvela-session 1\n": what a session file starts with.
QByteArray sessionSignature();
// The header lines after the signature, each ending in LF.
QByteArray sessionHeaderText(const TSessionSettings &settings);
// One event's line, ending in LF; a mark's comes from sessionMarkLine().
QByteArray sessionEventLine(const TSessionEvent &event);
// A survey's mark at `tenths`, ending in LF.
QByteArray sessionMarkLine(qint64 tenths, const TSessionMark &mark);
// "end\n".
QByteArray sessionEndLine();

// Reads a session's text. A first line that is not the signature raises
// EAppError naming `path`; any other line that cannot be read, and a last
// line cut short (no LF), is left out and listed among the problems. Once
// `cancelled` is set, returns what it has read so far.
TSession parseSession(const QByteArray &text, const QString &path,
                      const std::atomic<bool> *cancelled = nullptr);

// The largest session file a replay reads: eight hours of automatic reading
// at its shortest period (50 ms) take about 64 MB.
inline constexpr qsizetype MostSessionFileBytes = qsizetype(64) * 1024 * 1024;
// How many unreadable lines a session keeps; the rest are only counted.
inline constexpr int MostKeptProblems = 100;

// The whole file at `path`, read at its size, up to `most` bytes. A larger
// file raises EAppError; a failure to read raises EInOutError.
QByteArray readSessionFile(const QString &path, qsizetype most = MostSessionFileBytes);

// "Ligne 17 illisible : 12.5 A rx" — a problem as the operator reads it.
QString sessionProblemText(const TSessionProblem &problem);

// What the operator is told once a playback of the session at `path` is
// over: its first unreadable line (with how many there were, when more than
// one), and that it was cut short; nothing for a clean session.
QStringList sessionPlaybackNotes(const TSession &session, const QString &path);
