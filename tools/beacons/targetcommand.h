// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

// The lines a script writes on the program's standard input to move the
// target while the beacons keep their devices, and how they are read.
namespace beacons {

// A finite number; "inf" and "nan" read as numbers but place nothing.
std::optional<double> parseNumber(const QString &text);
// "X,Y": two finite numbers, blanks around either allowed.
std::optional<QPointF> parsePoint(const QString &text);

// "target X,Y" (field units, as --target) or "target-mm X,Y" (on the table,
// as --target-mm): the target stands there from now on.
struct TargetCommand
{
    bool millimetres = false;
    QPointF point;
};

// The command on `line`, blanks around it ignored; unset with `error`
// saying why when the line is none.
struct ParsedTargetCommand
{
    std::optional<TargetCommand> command;
    QString error;
};
ParsedTargetCommand parseTargetCommand(const QString &line);

// The command in the program's words, as it acknowledges it:
// "target-mm 500,500", each number as short as it reads back exactly.
QString commandText(const TargetCommand &command);

// Cuts what comes in on standard input into lines, however the reads split
// it. A line growing past MaxLineBytes is dropped whole rather than held.
class CommandLines
{
public:
    static constexpr qsizetype MaxLineBytes = 1024;

    struct Line
    {
        QByteArray text; // without its "\n"; empty when too long
        bool tooLong = false;
    };

    // The lines `bytes` completes.
    std::vector<Line> feed(const QByteArray &bytes);
    // The last line once the input has ended, if it lacked its "\n".
    std::optional<Line> finish();

private:
    Line takeLine();

    QByteArray m_pending;
    bool m_dropping = false;
};

} // namespace beacons
