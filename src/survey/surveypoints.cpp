// SPDX-License-Identifier: MIT
#include "survey/surveypoints.h"

#include "base/errors.h"
#include "base/quotedline.h"

#include <QByteArrayView>
#include <QString>

#include <cmath>
#include <optional>

namespace {

// Makes the test points of a survey, either laid out as a grid on the table or read from the text
// of a points file. Both ways give positions in millimetres, in the order they are to be measured,
// hold them to MostSurveyPoints, and raise EAppError rather than return an empty list. The file is
// taken line by line: a strict header first, then one point a line, each number checked character
// by character before it is converted.
const QString BadStepText = QStringLiteral("Le pas de la grille doit être supérieur à 0 mm");
const QString BadMarginText = QStringLiteral("La marge de la grille ne peut pas être négative");
const QString NoRoomText =
    QStringLiteral("Aucun point de la grille ne tient sur la table entre les marges");
const QString TooLargeGridText =
    QStringLiteral("La grille aurait plus de %1 points : choisissez un pas plus grand");

const QString EmptyFileText = QStringLiteral("Le fichier des points est vide");
const QString BadLineText = QStringLiteral("Ligne %1 illisible : %2 — %3");
const QString HeaderHint = QStringLiteral("la première ligne doit être x_mm,y_mm");
const QString PointHint =
    QStringLiteral("deux nombres attendus, x_mm,y_mm, avec un point pour les décimales");
const QString NoPointText = QStringLiteral("Le fichier des points ne contient aucun point");
// arg() fills both %1 with the one limit.
const QString TooManyPointsText =
    QStringLiteral("Le fichier compte plus de %1 points : une mesure en prend au plus %1");

const QByteArray Header = QByteArrayLiteral("x_mm,y_mm");
const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// How many grid lines fit from `marginMm` to `lengthMm - marginMm`; a point
// that lands on the far margin within the doubles' noise counts.
double pointsAlong(double lengthMm, double stepMm, double marginMm)
{
    // For 1000 mm, a margin of 100 and a step of 250, the span is 800, which holds 3 whole steps
    // and so 4 lines: 100, 350, 600 and 850.
    const double span = lengthMm - 2.0 * marginMm;
    if (!(span >= 0.0))
        return 0.0;
    // The small addition matters when the division falls just short: 0.3 / 0.1 gives
    // 2.9999999999999996 in doubles, which would lose the last line.
    return std::floor(span / stepMm + 1e-9) + 1.0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "1500", "-12.5", ".5": an optional minus, digits and at most one decimal
// point, with a digit somewhere. No sign of plus, exponent or space: a file
// that carries them was not written for this.
std::optional<double> millimetres(QByteArrayView text)
{
    // Only a leading minus is skipped here; a second one, or a second decimal point, ends in the
    // refusal below.
    qsizetype i = text.startsWith('-') ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            digit = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses an empty text, "-" and ".", which the loop lets through.
    if (!digit)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A NaN fails the comparison too.
    return ok && std::abs(value) <= MostSurveyMagnitude ? std::optional<double>(value)
                                                        : std::nullopt;
}

std::optional<QPointF> pointOf(QByteArrayView line)
{
    // Split at the first comma only: in "1,2,3" the second part is "2,3", whose comma
    // millimetres() refuses.
    const qsizetype comma = line.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const std::optional<double> x = millimetres(line.first(comma));
    const std::optional<double> y = millimetres(line.sliced(comma + 1));
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

bool isBlank(QByteArrayView line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

} // namespace

std::vector<QPointF> gridPoints(double tableWidthMm, double tableDepthMm, double stepMm,
                                double marginMm)
{
    // Written as a negated comparison so that a NaN is refused along with zero and negative steps.
    if (!(stepMm > 0.0) || !std::isfinite(stepMm))
        throw EAppError(BadStepText);
    if (!(marginMm >= 0.0) || !std::isfinite(marginMm))
        throw EAppError(BadMarginText);
    const double columns = pointsAlong(tableWidthMm, stepMm, marginMm);
    const double rows = pointsAlong(tableDepthMm, stepMm, marginMm);
    if (!(columns >= 1.0 && rows >= 1.0))
        throw EAppError(NoRoomText);
    // In doubles: a tiny step on a wide table overflows any integer.
    if (columns * rows > double(MostSurveyPoints))
        throw EAppError(TooLargeGridText.arg(MostSurveyPoints));

    std::vector<QPointF> points;
    // The product is within MostSurveyPoints by now, so the conversions to integers here and below
    // cannot overflow.
    points.reserve(size_t(columns * rows));
    for (int row = 0; row < int(rows); ++row) {
        const double y = marginMm + row * stepMm;
        for (int i = 0; i < int(columns); ++i) {
            // Odd rows run backwards, so the target moves one step between rows instead of
            // crossing the table: with 3 columns, 0 1 2 and then 2 1 0.
            const int column = row % 2 == 0 ? i : int(columns) - 1 - i;
            points.emplace_back(marginMm + column * stepMm, y);
        }
    }
    return points;
}

std::vector<QPointF> loadSurveyPoints(const QByteArray &csv)
{
    QByteArrayView all(csv);
    // A byte order mark left in place would make the header comparison fail.
    if (all.startsWith(QByteArrayView(Utf8Bom)))
        all = all.sliced(Utf8Bom.size());

    std::vector<QPointF> points;
    bool headerSeen = false;
    int lineNumber = 0;
    qsizetype from = 0;
    while (from < all.size()) {
        // Blank lines count too, so the number in a message matches what an editor shows.
        ++lineNumber;
        qsizetype end = all.indexOf('\n', from);
        // The last line may lack its newline; one that has it adds no empty line after it.
        if (end < 0)
            end = all.size();
        QByteArrayView line = all.sliced(from, end - from);
        from = end + 1;
        // Must come before the blank test and the header comparison, neither of which allows for a
        // carriage return.
        if (line.endsWith('\r'))
            line.chop(1);
        if (isBlank(line))
            continue;

        if (!headerSeen) {
            // The match is exact, spaces and case included. The quoted line and the hint go into
            // the message in one arg() call, so a "%3" inside the file's text is not taken for a
            // place to fill.
            if (line != QByteArrayView(Header))
                throw EAppError(BadLineText.arg(lineNumber).arg(quotedLine(line), HeaderHint));
            headerSeen = true;
            continue;
        }
        const std::optional<QPointF> point = pointOf(line);
        if (!point)
            throw EAppError(BadLineText.arg(lineNumber).arg(quotedLine(line), PointHint));
        // Tested before adding, so a file of exactly MostSurveyPoints points is accepted.
        if (points.size() == size_t(MostSurveyPoints))
            throw EAppError(TooManyPointsText.arg(MostSurveyPoints));
        points.push_back(*point);
    }
    // Reached without a header only when the file has no bytes or nothing but blank lines.
    if (!headerSeen)
        throw EAppError(EmptyFileText);
    if (points.empty())
        throw EAppError(NoPointText);
    return points;
}
