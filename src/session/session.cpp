// SPDX-License-Identifier: MIT
#include "session/session.h"

#include "base/errors.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace {

const QByteArray Signature = QByteArrayLiteral("orvela-session 1");
const QString NotASession = QStringLiteral("Le fichier %1 n'est pas une session enregistrée");
const QString ProblemText = QStringLiteral("Ligne %1 illisible : %2");

QByteArray tenthsText(qint64 tenths)
{
    return QByteArray::number(tenths / 10) + '.' + QByteArray::number(tenths % 10);
}

// As short as reads back exactly.
QByteArray numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest).toLatin1();
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "12.5" → 125; nothing unless digits, a dot and one digit.
std::optional<qint64> parseTenths(const QByteArray &text)
{
    const qsizetype dot = text.indexOf('.');
    if (dot <= 0 || dot != text.size() - 2)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i != dot && (text[i] < '0' || text[i] > '9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 whole = text.left(dot).toLongLong(&ok);
    if (!ok || whole > (qint64(1) << 50))
        return std::nullopt;
    return whole * 10 + (text.back() - '0');
}

std::optional<int> parsePositiveInt(const QByteArray &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> parseDouble(const QByteArray &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// One line after the signature; false when it cannot be read.
bool parseLine(const QByteArray &line, TSession &session)
{
    const QList<QByteArray> words = line.split(' ');
    const QByteArray &first = words.front();
    if (words.size() == 1 && first == "end") {
        session.ended = true;
        return true;
    }
    if (words.size() == 2 && first == "start") {
        session.settings.start =
            QDateTime::fromString(QString::fromLatin1(words[1]), Qt::ISODateWithMs);
        return session.settings.start.isValid();
    }
    if (words.size() == 2 && (first == "distance-mm" || first == "period-ms")) {
        const std::optional<int> value = parsePositiveInt(words[1]);
        if (!value)
            return false;
        (first == "distance-mm" ? session.settings.distanceMm : session.settings.periodMs) = *value;
        return true;
    }
    if (first == "calibration") {
        if (words.size() == 2 && words[1] == "none") {
            session.settings.calibration.reset();
            return true;
        }
        if (words.size() != 7)
            return false;
        double values[6];
        for (int i = 0; i < 6; ++i) {
            const std::optional<double> value = parseDouble(words[i + 1]);
            if (!value)
                return false;
            values[i] = *value;
        }
        session.settings.calibration =
            TTablePoses{{values[0], values[1], values[2]}, {values[3], values[4], values[5]}};
        return true;
    }
    const std::optional<qint64> tenths = parseTenths(first);
    if (!tenths)
        return false;
    TSessionEvent event;
    event.tenths = *tenths;
    if (words.size() == 2 && (words[1] == "timeout" || words[1] == "stop")) {
        event.kind =
            words[1] == "timeout" ? TSessionEvent::Kind::Timeout : TSessionEvent::Kind::Stop;
        session.events.append(event);
        return true;
    }
    if (words.size() != 4 || (words[1] != "A" && words[1] != "B") ||
        (words[2] != "tx" && words[2] != "rx") || words[3].size() != 2 ||
        !isHexDigit(words[3][0]) || !isHexDigit(words[3][1]))
        return false;
    bool ok = false;
    const uint byte = words[3].toUInt(&ok, 16);
    if (!ok)
        return false;
    event.line = words[1][0];
    event.sent = words[2] == "tx";
    event.byte = quint8(byte);
    session.events.append(event);
    return true;
}

} // namespace

QByteArray sessionSignature()
{
    return Signature + '\n';
}

QByteArray sessionHeaderText(const TSessionSettings &settings)
{
    QByteArray text = "start " + settings.start.toString(Qt::ISODateWithMs).toLatin1() + '\n';
    text += "distance-mm " + QByteArray::number(settings.distanceMm) + '\n';
    if (const auto &poses = settings.calibration) {
        text += "calibration";
        for (double value : {poses->a.xMm, poses->a.yMm, poses->a.offsetSteps, poses->b.xMm,
                             poses->b.yMm, poses->b.offsetSteps})
            text += ' ' + numberText(value);
        text += '\n';
    } else {
        text += "calibration none\n";
    }
    text += "period-ms " + QByteArray::number(settings.periodMs) + '\n';
    return text;
}

QByteArray sessionEventLine(const TSessionEvent &event)
{
    QByteArray text = tenthsText(event.tenths) + ' ';
    switch (event.kind) {
    case TSessionEvent::Kind::Timeout:
        return text + "timeout\n";
    case TSessionEvent::Kind::Stop:
        return text + "stop\n";
    case TSessionEvent::Kind::Byte:
        break;
    }
    return text + event.line + (event.sent ? " tx " : " rx ") +
           QByteArray::number(event.byte, 16).rightJustified(2, '0').toUpper() + '\n';
}

QByteArray sessionEndLine()
{
    return QByteArrayLiteral("end\n");
}

TSession parseSession(const QByteArray &text, const QString &path)
{
    if (!text.startsWith(sessionSignature()))
        throw EAppError(NotASession.arg(path));
    TSession session;
    QList<QByteArray> lines = text.split('\n');
    // What follows the last LF: empty, or a line cut short.
    const QByteArray cut = lines.takeLast();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (session.ended || !parseLine(line, session))
            session.problems.append({int(i + 1), QString::fromUtf8(line)});
    }
    if (!cut.isEmpty())
        session.problems.append({int(lines.size() + 1), QString::fromUtf8(cut)});
    return session;
}

QString sessionProblemText(const TSessionProblem &problem)
{
    return ProblemText.arg(problem.lineNumber).arg(problem.text);
}
