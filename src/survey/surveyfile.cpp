// SPDX-License-Identifier: MIT
#include "survey/surveyfile.h"

#include "base/errors.h"
#include "base/filewriter.h"
#include "survey/surveypoints.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <optional>

namespace {

const QString FormatName = QStringLiteral("orvela-survey");
const QString KeyFormat = QStringLiteral("format");
const QString KeyVersion = QStringLiteral("version");
const QString KeyReadingsPerPoint = QStringLiteral("readings_per_point");
const QString KeyNextPoint = QStringLiteral("next_point");
const QString KeyPoints = QStringLiteral("points");
const QString KeyTrue = QStringLiteral("true_mm");
const QString KeyReadings = QStringLiteral("readings");
const QString KeyPosition = QStringLiteral("position_mm");
const QString KeyReplyA = QStringLiteral("reply_a_ms");
const QString KeyReplyB = QStringLiteral("reply_b_ms");

const QString OpenFailed = QStringLiteral("Impossible d'ouvrir le relevé %1 : %2");
const QString SaveFailed = QStringLiteral("Impossible d'enregistrer le relevé %1 : %2");

const QString TooLarge = QStringLiteral("le fichier dépasse %1 Mo");
const QString NotJson = QStringLiteral("ce n'est pas du JSON (erreur à l'octet %1)");
const QString NotSurvey = QStringLiteral("ce n'est pas un relevé de cet outil (format %1 attendu)");
const QString LaterVersion =
    QStringLiteral("il est de la version %1 du format, plus récente que la version %2 que cet "
                   "outil sait lire");
const QString Unreadable = QStringLiteral("%1 illisible");
const QString PointUnreadable = QStringLiteral("point %1 illisible");
const QString ReadingUnreadable = QStringLiteral("lecture %2 du point %1 illisible");
const QString UnreadableAt = QStringLiteral("%1 illisible au point %2");
const QString UnreadableAtReading = QStringLiteral("%1 illisible au point %2, lecture %3");
const QString OutOfBoundsAt = QStringLiteral("%1 hors limites au point %2");
const QString OutOfBoundsAtReading = QStringLiteral("%1 hors limites au point %2, lecture %3");
const QString BadReadingsPerPoint =
    QStringLiteral("%1 doit être un nombre entier de 1 à %2").arg(KeyReadingsPerPoint);
const QString NoPoint = QStringLiteral("il ne compte aucun point");
const QString TooManyPoints = QStringLiteral("il compte plus de %1 points");
const QString TooManyReadingsAt = QStringLiteral("plus de %1 lectures au point %2");
const QString TooManyReadings = QStringLiteral("il compte plus de %1 lectures");
const QString NextPointOutside = QStringLiteral("%1 ne désigne aucun des %2 points");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What the reader would refuse is written as none, as the figures count a
// time or a position that is no number: a reply time below 0 or past the
// bound, a position past it (bearings nearly parallel under a calibration).
// A NaN fails the comparisons too.
QJsonValue number(const std::optional<double> &value)
{
    return value && *value >= 0.0 && *value <= MostSurveyMagnitude ? QJsonValue(*value)
                                                                   : QJsonValue(QJsonValue::Null);
}

QJsonValue position(const std::optional<QPointF> &mm)
{
    if (!mm || !(std::abs(mm->x()) <= MostSurveyMagnitude) ||
        !(std::abs(mm->y()) <= MostSurveyMagnitude))
        return QJsonValue::Null;
    return QJsonArray{mm->x(), mm->y()};
}

std::optional<double> integral(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number))
        return std::nullopt;
    return number;
}

// Reads one file's JSON, each refusal naming the file.
class SurveyReader
{
public:
    explicit SurveyReader(const QString &path) : m_path(path) {}

    [[noreturn]] void refuse(const QString &reason) const
    {
        throw EAppError(OpenFailed.arg(native(m_path), reason));
    }

    TSavedSurvey read(const QByteArray &bytes) const
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            refuse(NotJson.arg(error.offset));
        const QJsonObject root = document.object();
        if (!document.isObject() || root.value(KeyFormat) != QJsonValue(FormatName))
            refuse(NotSurvey.arg(FormatName));
        const std::optional<double> version = integral(root.value(KeyVersion));
        if (!version || *version < 1)
            refuse(Unreadable.arg(KeyVersion));
        if (*version > SurveyFileVersion)
            refuse(LaterVersion.arg(QString::number(*version)).arg(SurveyFileVersion));

        TSavedSurvey survey;
        const std::optional<double> perPoint = integral(root.value(KeyReadingsPerPoint));
        if (!perPoint || *perPoint < 1 || *perPoint > MostSurveyReadingsPerPoint)
            refuse(BadReadingsPerPoint.arg(MostSurveyReadingsPerPoint));
        survey.readingsPerPoint = int(*perPoint);

        const QJsonValue points = root.value(KeyPoints);
        if (!points.isArray())
            refuse(Unreadable.arg(KeyPoints));
        const QJsonArray pointArray = points.toArray();
        if (pointArray.isEmpty())
            refuse(NoPoint);
        if (pointArray.size() > MostSurveyPoints)
            refuse(TooManyPoints.arg(MostSurveyPoints));
        survey.points.reserve(std::size_t(pointArray.size()));
        qsizetype readings = 0;
        for (qsizetype i = 0; i < pointArray.size(); ++i) {
            survey.points.push_back(pointOf(pointArray[i], int(i + 1)));
            readings += qsizetype(survey.points.back().readings.size());
            if (readings > MostSurveyFileReadings)
                refuse(TooManyReadings.arg(MostSurveyFileReadings));
        }

        const QJsonValue next = root.value(KeyNextPoint);
        if (next.isNull()) {
            survey.nextPoint = -1;
        } else {
            const std::optional<double> index = integral(next);
            if (!index)
                refuse(Unreadable.arg(KeyNextPoint));
            if (*index < 0 || *index >= double(survey.points.size()))
                refuse(NextPointOutside.arg(KeyNextPoint).arg(survey.points.size()));
            survey.nextPoint = int(*index);
        }
        return survey;
    }

private:
    // Points and readings are counted from 1, as the survey window shows them.
    TSurveyPoint pointOf(const QJsonValue &value, int number) const
    {
        if (!value.isObject())
            refuse(PointUnreadable.arg(number));
        const QJsonObject object = value.toObject();

        TSurveyPoint point;
        const std::optional<QPointF> trueMm = pairOf(object.value(KeyTrue));
        if (!trueMm)
            refuse(UnreadableAt.arg(KeyTrue).arg(number));
        if (!withinBounds(*trueMm))
            refuse(OutOfBoundsAt.arg(KeyTrue).arg(number));
        point.trueMm = *trueMm;

        const QJsonValue readings = object.value(KeyReadings);
        if (!readings.isArray())
            refuse(UnreadableAt.arg(KeyReadings).arg(number));
        const QJsonArray readingArray = readings.toArray();
        if (readingArray.size() > MostSurveyReadingsPerPoint)
            refuse(TooManyReadingsAt.arg(MostSurveyReadingsPerPoint).arg(number));
        point.readings.reserve(std::size_t(readingArray.size()));
        for (qsizetype i = 0; i < readingArray.size(); ++i)
            point.readings.push_back(readingOf(readingArray[i], number, int(i + 1)));
        return point;
    }

    TSurveyReading readingOf(const QJsonValue &value, int point, int number) const
    {
        const auto refuseAt = [&](const QString &text, const QString &key) {
            refuse(text.arg(key).arg(point).arg(number));
        };
        if (!value.isObject())
            refuse(ReadingUnreadable.arg(point).arg(number));
        const QJsonObject object = value.toObject();

        TSurveyReading reading;
        const QJsonValue at = object.value(KeyPosition);
        if (!at.isNull()) {
            reading.positionMm = pairOf(at);
            if (!reading.positionMm)
                refuseAt(UnreadableAtReading, KeyPosition);
            if (!withinBounds(*reading.positionMm))
                refuseAt(OutOfBoundsAtReading, KeyPosition);
        }
        const auto replyTime = [&](const QString &key) -> std::optional<double> {
            const QJsonValue ms = object.value(key);
            if (ms.isNull())
                return std::nullopt;
            if (!ms.isDouble())
                refuseAt(UnreadableAtReading, key);
            // A reply cannot come before its request.
            const double time = ms.toDouble();
            if (!(time >= 0.0 && time <= MostSurveyMagnitude))
                refuseAt(OutOfBoundsAtReading, key);
            return time;
        };
        reading.replyTimes.msA = replyTime(KeyReplyA);
        reading.replyTimes.msB = replyTime(KeyReplyB);
        return reading;
    }

    // Two numbers, or nothing.
    static std::optional<QPointF> pairOf(const QJsonValue &value)
    {
        const QJsonArray array = value.toArray();
        if (!value.isArray() || array.size() != 2 || !array[0].isDouble() || !array[1].isDouble())
            return std::nullopt;
        return QPointF(array[0].toDouble(), array[1].toDouble());
    }

    // A NaN fails the comparisons too.
    static bool withinBounds(QPointF mm)
    {
        return std::abs(mm.x()) <= MostSurveyMagnitude && std::abs(mm.y()) <= MostSurveyMagnitude;
    }

    QString m_path;
};

} // namespace

QByteArray savedSurveyBytes(const TSavedSurvey &survey)
{
    std::size_t readings = 0;
    for (const TSurveyPoint &point : survey.points)
        readings += point.readings.size();
    if (readings > std::size_t(MostSurveyFileReadings))
        throw EAppError(TooManyReadings.arg(MostSurveyFileReadings));

    QJsonArray points;
    for (const TSurveyPoint &point : survey.points) {
        QJsonArray pointReadings;
        for (const TSurveyReading &reading : point.readings)
            pointReadings.append(QJsonObject{{KeyPosition, position(reading.positionMm)},
                                             {KeyReplyA, number(reading.replyTimes.msA)},
                                             {KeyReplyB, number(reading.replyTimes.msB)}});
        points.append(QJsonObject{{KeyTrue, QJsonArray{point.trueMm.x(), point.trueMm.y()}},
                                  {KeyReadings, pointReadings}});
    }
    // The head by hand, so that the format and the version open the file
    // (QJsonObject would sort its keys); the points as QJsonDocument writes
    // them, every double in its shortest exact form.
    QByteArray bytes =
        QStringLiteral("{\"%1\":\"%2\",\"%3\":%4,\"%5\":%6,\"%7\":%8,\"%9\":")
            .arg(KeyFormat, FormatName, KeyVersion)
            .arg(SurveyFileVersion)
            .arg(KeyReadingsPerPoint)
            .arg(survey.readingsPerPoint)
            .arg(KeyNextPoint,
                 survey.nextPoint < 0 ? QStringLiteral("null") : QString::number(survey.nextPoint),
                 KeyPoints)
            .toUtf8();
    bytes += QJsonDocument(points).toJson(QJsonDocument::Compact);
    bytes += "}\n";
    return bytes;
}

TSavedSurvey parseSavedSurvey(const QByteArray &bytes, const QString &path)
{
    return SurveyReader(path).read(bytes);
}

TSavedSurvey readSavedSurvey(const QString &path)
{
    const SurveyReader reader(path);
    QByteArray bytes;
    try {
        // One byte past the limit tells a file that is too large from one
        // that just fits.
        bytes = readFileHead(path, MostSurveyFileSize + 1);
    } catch (const EAppError &e) {
        reader.refuse(e.message());
    }
    if (bytes.size() > MostSurveyFileSize)
        reader.refuse(TooLarge.arg(MostSurveyFileSize / (1024 * 1024)));
    return reader.read(bytes);
}

void writeSavedSurvey(const QString &path, const TSavedSurvey &survey)
{
    QByteArray bytes;
    try {
        bytes = savedSurveyBytes(survey);
    } catch (const EAppError &e) {
        throw EAppError(SaveFailed.arg(native(path), e.message()));
    }
    writeWholeFile(path, bytes, SaveFailed);
}
