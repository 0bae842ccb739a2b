// SPDX-License-Identifier: MIT
#include "targetcommand.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <utility>

namespace beacons {

std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<QPointF> parsePoint(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<double> x = parseNumber(parts[0]);
    const std::optional<double> y = parseNumber(parts[1]);
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

ParsedTargetCommand parseTargetCommand(const QString &line)
{
    const QString text = line.trimmed();
    qsizetype blank = 0;
    while (blank < text.size() && !text[blank].isSpace())
        ++blank;
    const QString word = text.left(blank);
    const QString argument = text.mid(blank).trimmed();

    TargetCommand command;
    if (word == QLatin1String("target-mm"))
        command.millimetres = true;
    else if (word != QLatin1String("target"))
        return {std::nullopt, QStringLiteral("not a command: target X,Y or target-mm X,Y")};
    const std::optional<QPointF> point = parsePoint(argument);
    if (!point)
        return {std::nullopt,
                command.millimetres
                    ? QStringLiteral("target-mm takes X,Y, two numbers of millimetres")
                    : QStringLiteral("target takes X,Y, two numbers")};
    command.point = *point;
    return {command, QString()};
}

QString commandText(const TargetCommand &command)
{
    const auto number = [](double value) {
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    };
    return QStringLiteral("%1 %2,%3")
        .arg(command.millimetres ? QLatin1String("target-mm") : QLatin1String("target"),
             number(command.point.x()), number(command.point.y()));
}

std::vector<CommandLines::Line> CommandLines::feed(const QByteArray &bytes)
{
    std::vector<Line> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        if (!m_dropping) {
            m_pending.append(bytes.constData() + from, stop - from);
            if (m_pending.size() > MaxLineBytes) {
                m_pending.clear();
                m_dropping = true;
            }
        }
        if (end < 0)
            break;
        lines.push_back(takeLine());
        from = end + 1;
    }
    return lines;
}

std::optional<CommandLines::Line> CommandLines::finish()
{
    if (m_pending.isEmpty() && !m_dropping)
        return std::nullopt;
    return takeLine();
}

CommandLines::Line CommandLines::takeLine()
{
    Line line{std::exchange(m_pending, QByteArray()), m_dropping};
    m_dropping = false;
    return line;
}

} // namespace beacons
