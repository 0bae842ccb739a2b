// SPDX-License-Identifier: MIT
#include "session/session.h"

#include "base/errors.h"
#include "base/filewriter.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>

#include <cmath>

namespace {

// Writes and reads the text of a recorded session, and words its problems for the operator. The
// writing functions each return finished lines, to be laid down as signature, header, events and
// marks, then the end line. On the way back, readSessionFile() loads the bytes within a limit and
// parseSession() checks the signature, then hands each line to parseLine(), which fills one
// TSession. Lines that fail are counted there rather than stopping the read, and
// sessionPlaybackNotes() reports them afterwards. Writer and parser must change together, as the
// parser accepts only exact word counts.
const QByteArray Signature = QByteArrayLiteral("orvela-session 1");
const QString NotASession = QStringLiteral("Le fichier %1 n'est pas une session enregistrée");
const QString ProblemText = QStringLiteral("Ligne %1 illisible : %2");
const QString MoreProblemsText = QStringLiteral("\n(%1 lignes illisibles en tout)");
const QString CutShortText =
    QStringLiteral("La session %1 a été coupée avant sa fin : elle est rejouée jusque-là");
const QString TooBigText =
    QStringLiteral("La session %1 est trop grande pour être rejouée : plus de %2 Mo");

// 125 becomes "12.5", the form parseTenths() takes back. The time must not be negative, as the
// remainder would carry its own minus sign after the dot.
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
std::optional<qint64> parseTenths(QByteArrayView text)
{
    const qsizetype dot = text.indexOf('.');
    // Refuses a missing dot (index −1), a leading dot, and anything but one character after the
    // dot.
    if (dot <= 0 || dot != text.size() - 2)
        return std::nullopt;
    // Checked by hand because toLongLong() would also take a sign.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i != dot && (text[i] < '0' || text[i] > '9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 whole = text.first(dot).toLongLong(&ok);
    // The bound leaves ample room for the multiplication by ten below.
    if (!ok || whole > (qint64(1) << 50))
        return std::nullopt;
    return whole * 10 + (text.back() - '0');
}

std::optional<int> parsePositiveInt(QByteArrayView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> parseDouble(QByteArrayView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The words of a line split at each space, empty ones included; views into
// the line, so a line costs no allocation. No line of the format has more
// than seven; one with more is unreadable all the same.
constexpr qsizetype MostWords = 8;
using Words = QVarLengthArray<QByteArrayView, MostWords>;

Words splitWords(QByteArrayView line)
{
    Words words;
    qsizetype from = 0;
    for (;;) {
        const qsizetype space = line.indexOf(' ', from);
        // The eighth word takes the rest of the line, spaces included, so the array never outgrows
        // its inline storage. A count of eight then matches none of the forms parseLine() knows.
        if (words.size() == MostWords - 1 || space < 0) {
            words.append(line.sliced(from));
            return words;
        }
        words.append(line.sliced(from, space - from));
        from = space + 1;
    }
}

// One line after the signature; false when it cannot be read.
bool parseLine(QByteArrayView line, TSession &session)
{
    // Setting lines are recognised by their first word and may stand anywhere before "end"; a
    // later one replaces an earlier one. Any other line must begin with a time.
    const Words words = splitWords(line);
    const QByteArrayView first = words.front();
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
        // Gathered apart first, so that a bad number in the middle leaves the calibration read
        // before untouched.
        double values[6];
        for (int i = 0; i < 6; ++i) {
            const std::optional<double> value = parseDouble(words[i + 1]);
            if (!value)
                return false;
            values[i] = *value;
        }
        // Beacon A's x, y and offset, then beacon B's: the order sessionHeaderText() writes.
        session.settings.calibration =
            TTablePoses{{values[0], values[1], values[2]}, {values[3], values[4], values[5]}};
        return true;
    }
    const std::optional<qint64> tenths = parseTenths(first);
    if (!tenths)
        return false;
    TSessionEvent event;
    event.tenths = *tenths;
    if (words.size() == 2) {
        static const std::pair<const char *, TSessionEvent::Kind> Ends[] = {
            {"timeout", TSessionEvent::Kind::Timeout},
            {"stop", TSessionEvent::Kind::Stop},
            {"failed", TSessionEvent::Kind::Failed},
            {"survey-closed", TSessionEvent::Kind::SurveyClosed},
        };
        for (const auto &[word, kind] : Ends) {
            if (words[1] == word) {
                event.kind = kind;
                session.events.append(event);
                return true;
            }
        }
        return false;
    }
    // All four values are checked before either list grows. The event and its mark are appended
    // together, which keeps the n-th mark paired with the n-th Mark event.
    if (words.size() == 6 && words[1] == "survey-point") {
        const std::optional<int> point = parsePositiveInt(words[2]);
        const std::optional<double> x = parseDouble(words[3]);
        const std::optional<double> y = parseDouble(words[4]);
        const std::optional<int> readings = parsePositiveInt(words[5]);
        if (!point || !x || !y || !readings)
            return false;
        event.kind = TSessionEvent::Kind::Mark;
        session.events.append(event);
        session.marks.append({*point, *x, *y, *readings});
        return true;
    }
    // The two digits are tested one by one because the conversion below would also accept a sign,
    // as in "+F".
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

// Past MostKeptProblems a line is only counted, so a corrupt file costs no more memory for its
// texts.
void addProblem(TSession &session, int lineNumber, QByteArrayView line)
{
    ++session.problemCount;
    if (session.problems.size() < MostKeptProblems)
        session.problems.append({lineNumber, quotedLine(line)});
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
    // The shortest exact form of each number makes the poses read back as the same doubles.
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
    case TSessionEvent::Kind::Failed:
        return text + "failed\n";
    case TSessionEvent::Kind::SurveyClosed:
        return text + "survey-closed\n";
    case TSessionEvent::Kind::Mark:
    case TSessionEvent::Kind::Byte:
        break;
    }
    // Byte 5 sent on line A at 125 tenths gives "12.5 A tx 05". The zero in front is required:
    // parseLine() refuses a byte of one digit.
    return text + event.line + (event.sent ? " tx " : " rx ") +
           QByteArray::number(event.byte, 16).rightJustified(2, '0').toUpper() + '\n';
}

QByteArray sessionMarkLine(qint64 tenths, const TSessionMark &mark)
{
    return tenthsText(tenths) + " survey-point " + QByteArray::number(mark.point) + ' ' +
           numberText(mark.xMm) + ' ' + numberText(mark.yMm) + ' ' +
           QByteArray::number(mark.readings) + '\n';
}

QByteArray sessionEndLine()
{
    return QByteArrayLiteral("end\n");
}

TSession parseSession(const QByteArray &text, const QString &path,
                      const std::atomic<bool> *cancelled)
{
    // The signature is compared with its LF, so a first line that merely begins with it, such as
    // "orvela-session 10", is refused.
    if (!text.startsWith(sessionSignature()))
        throw EAppError(NotASession.arg(path));
    TSession session;
    const QByteArrayView all(text);
    qsizetype from = sessionSignature().size();
    int lineNumber = 1;
    for (;;) {
        ++lineNumber;
        const qsizetype lf = all.indexOf('\n', from);
        if (lf < 0)
            break;
        const QByteArrayView line = all.sliced(from, lf - from);
        from = lf + 1;
        // Looked at now and then: a look costs more than a line.
        if (cancelled && lineNumber % 4096 == 0 && cancelled->load(std::memory_order_relaxed))
            return session;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // After "end" even a well-formed line is a problem, and the test order keeps parseLine()
        // from adding its event.
        if (session.ended || !parseLine(line, session))
            addProblem(session, lineNumber, line);
    }
    // What follows the last LF: empty, or a line cut short.
    if (from < all.size())
        addProblem(session, lineNumber, all.sliced(from));
    return session;
}

QByteArray readSessionFile(const QString &path, qsizetype most)
{
    // Both at once: a path that holds "%1" stays as it is.
    const auto tooBig = [&] {
        return EAppError(TooBigText.arg(path, QString::number(most / (1024 * 1024))));
    };
    // The size is 0 for a file that does not exist, which passes this test and leaves the failure
    // to the read.
    const qint64 size = QFileInfo(path).size();
    if (size > most)
        throw tooBig();
    // One byte more than the size tells a file that ends there from one
    // that grew since.
    qsizetype want = qsizetype(size) + 1;
    for (;;) {
        // A result shorter than asked for means the end of the file was reached. With a size of
        // 1000, 1001 bytes are asked for; if all 1001 come, the file has grown and the next try
        // asks for 2002.
        QByteArray text = readFileHead(path, want);
        if (text.size() < want)
            return text;
        // want exceeds most only as most + 1, so a file of exactly most bytes has already been
        // returned above.
        if (want > most)
            throw tooBig();
        want = std::min(want * 2, most + 1);
    }
}

QString sessionProblemText(const TSessionProblem &problem)
{
    // The line's text goes in last, so a "%1" or "%2" within it is not taken for a placeholder.
    return ProblemText.arg(problem.lineNumber).arg(problem.text);
}

QStringList sessionPlaybackNotes(const TSession &session, const QString &path)
{
    QStringList notes;
    if (!session.problems.isEmpty()) {
        QString text = sessionProblemText(session.problems.first());
        // problemCount covers the lines that were not kept, so it can be larger than the list.
        if (session.problemCount > 1)
            text += MoreProblemsText.arg(session.problemCount);
        notes << text;
    }
    // Independent of the problems above: a file that stops right after an LF has no unreadable
    // line, yet still gets this note.
    if (!session.ended)
        notes << CutShortText.arg(path);
    return notes;
}
