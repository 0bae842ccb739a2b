// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/survey.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A survey written to a folder, for a spreadsheet or a script: every
// reading with its point, each point's figures and the table's, numbers with
// a decimal point, a missing figure left empty (CSV) or null (JSON).

// "point,true_x_mm,true_y_mm,x_mm,y_mm,reply_a_ms,reply_b_ms", one line a
// reading, points counted from 1.
QByteArray surveyReadingsCsv(const std::vector<TSurveyPoint> &points);
QByteArray surveyPointsCsv(const TSurveyFigures &figures);
QByteArray surveyPointsJson(const TSurveyFigures &figures);
QByteArray surveyTableJson(const TSurveyFigures &figures);

// Writes readings.csv, points.csv, points.json and table.json into the
// existing folder `folder`, replacing files of those names. Raises
// EAppError in French, naming the file that could not be written.
void writeSurveyFolder(const QString &folder, const std::vector<TSurveyPoint> &points,
                       const TSurveyFigures &figures);
// One more file of the folder, raising as the others do.
void writeSurveyFile(const QString &path, const QByteArray &bytes);
