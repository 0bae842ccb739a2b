// SPDX-License-Identifier: MIT
#pragma once

#include "survey/survey.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A survey written to a folder, for a spreadsheet or a script.

// Writes readings.csv, points.csv, points.json and table.json into the
// existing folder `folder`, replacing files of those names. Raises
// EAppError in French, naming the file that could not be written.
void writeSurveyFolder(const QString &folder, const std::vector<TSurveyPoint> &points,
                       const TSurveyFigures &figures);
// One more file of the folder, raising as the others do.
void writeSurveyFile(const QString &path, const QByteArray &bytes);
