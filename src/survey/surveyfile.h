// SPDX-License-Identifier: MIT
#pragma once

#include "survey/survey.h"
#include "survey/surveypoints.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

// A survey kept in a file, to be taken up again where it stopped: the test
// points in order, every reading of each, the readings per point and the
// point to measure next. The figures are not kept: they are worked out again
// from the readings under the geometry in force when the file is opened.
//
// The file is UTF-8 JSON on one line; its head written first, the points as
// QJsonDocument writes them, keys sorted and every double in the shortest
// text that reads back the same:
//
//     {"format":"orvela-survey","version":1,"readings_per_point":20,"next_point":2,
//      "points":[{"readings":[{"position_mm":[1001.25,998.5],"reply_a_ms":12.5,
//                              "reply_b_ms":null}, ...],"true_mm":[1000,1000]}, ...]}
//
// "next_point" counts from 0 in "points", null once every point has
// readings; "position_mm" is null for a reading that placed nothing, a
// reply time null when that beacon's end marker never came.

inline constexpr int SurveyFileVersion = 1;
// The survey window asks for 1 to this many readings a point.
inline constexpr int MostSurveyReadingsPerPoint = 1000;
// Readings in a whole file: a table of 1000 points at 100 readings each, or
// 5000 points' worth at the usual 20. A reading takes at most 145 bytes
// (four numbers of 24 characters and its keys), so the largest file stays
// under 15 MB, within the cap below.
inline constexpr int MostSurveyFileReadings = 100000;
// The largest survey file read: anything bigger is no survey of this tool
// and is refused before it is parsed.
inline constexpr qint64 MostSurveyFileSize = 16 * 1024 * 1024;

struct TSavedSurvey
{
    std::vector<TSurveyPoint> points;
    int readingsPerPoint = 20;
    int nextPoint = -1; // -1 once every point has readings
};

// The file's bytes. A position or a reply time that is not finite is
// written as none, as the figures count it. Raises EAppError, in French,
// for more than MostSurveyFileReadings readings.
QByteArray savedSurveyBytes(const TSavedSurvey &survey);

// The survey in `bytes`, read from `path` (named in the messages). Raises
// EAppError, in French, naming the file and what it cannot take: not JSON,
// another format or a later version, a point or a reading that is no
// number within MostSurveyMagnitude (a reply time below 0 too), no point, more than
// MostSurveyPoints points, MostSurveyReadingsPerPoint readings a point or MostSurveyFileReadings in
// all, readings per point outside 1 to MostSurveyReadingsPerPoint, a next point that is none of the
// points.
TSavedSurvey parseSavedSurvey(const QByteArray &bytes, const QString &path);

// The same read from the file at `path`, refused past MostSurveyFileSize
// or when it cannot be read.
TSavedSurvey readSavedSurvey(const QString &path);
// Replaces the file at `path` whole, or leaves it as it was. Raises
// EAppError, in French, naming the file.
void writeSavedSurvey(const QString &path, const TSavedSurvey &survey);
