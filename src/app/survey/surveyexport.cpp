// SPDX-License-Identifier: MIT
#include "app/survey/surveyexport.h"

#include "base/errors.h"
#include "base/filewriter.h"
#include "survey/surveyreport.h"

#include <QDir>

namespace {
// Writes a survey's points and figures as four files through one writer, which rewords a failure
// in French with the path that failed.
const QString WriteFailed = QStringLiteral("Impossible d'écrire le relevé dans %1 : %2");
} // namespace

void writeSurveyFile(const QString &path, const QByteArray &bytes)
{
    try {
        TFileWriter file;
        file.open(path, FileWriteMode::Truncate);
        file.write(bytes);
        // Closed inside the try, so that a failure raised on closing is reworded like one on
        // writing.
        file.close();
    } catch (const EAppError &e) {
        throw EAppError(WriteFailed.arg(QDir::toNativeSeparators(path), e.message()));
    }
}

void writeSurveyFolder(const QString &folder, const std::vector<TSurveyPoint> &points,
                       const TSurveyFigures &figures)
{
    const QDir dir(folder);
    // The first failure ends the export: files written before it stay in the folder, and the later
    // ones are not attempted.
    writeSurveyFile(dir.filePath(QStringLiteral("readings.csv")), surveyReadingsCsv(points));
    writeSurveyFile(dir.filePath(QStringLiteral("points.csv")), surveyPointsCsv(figures));
    writeSurveyFile(dir.filePath(QStringLiteral("points.json")), surveyPointsJson(figures));
    writeSurveyFile(dir.filePath(QStringLiteral("table.json")), surveyTableJson(figures));
}
