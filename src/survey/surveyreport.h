// SPDX-License-Identifier: MIT
#pragma once

#include "survey/survey.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <vector>

// A survey as a spreadsheet or a script reads it: every reading with its
// point, each point's figures and the table's, numbers with a decimal
// point, a missing figure left empty (CSV) or null (JSON).

// "point,true_x_mm,true_y_mm,x_mm,y_mm,reply_a_ms,reply_b_ms", one line a
// reading, points counted from 1.
QByteArray surveyReadingsCsv(const std::vector<TSurveyPoint> &points);
QByteArray surveyPointsCsv(const TSurveyFigures &figures);

// Each point's figures, in the points' order, numbered from 1 or by
// `numbers`, one a point, when given.
QJsonArray surveyPointsArray(const TSurveyFigures &figures, const std::vector<int> &numbers = {});
// The whole table's figures.
QJsonObject surveyTableObject(const TSurveyFigures &figures);
QByteArray surveyPointsJson(const TSurveyFigures &figures);
QByteArray surveyTableJson(const TSurveyFigures &figures);
// {"table": the table's figures, "points": each point's}.
QByteArray surveyReportJson(const TSurveyFigures &figures, const std::vector<int> &numbers = {});
