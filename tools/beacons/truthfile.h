// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFile>
#include <QPointF>
#include <QString>

// Where the target truly is, written down as it moves, so that what the tool
// made of the beacons' angles can be set against it afterwards or live.
namespace beacons {

// One line every TruthIntervalMs.
inline constexpr int TruthIntervalMs = 10;

// "time_ms,x_mm,y_mm": the wall clock in milliseconds since the Unix epoch,
// as the tool's stream stamps its records, and the target on the table.
QByteArray truthHeader();
QByteArray truthLine(qint64 epochMs, QPointF pointMm);

// The truth file, each line on the disk as soon as it is written, for a
// reader following the file.
class TruthFile
{
public:
    // Replaces `path` with a file holding the header; false, with error()
    // saying why, when the file cannot be made or written.
    bool open(const QString &path);
    // False, with error() saying why, when the line could not be written.
    bool write(qint64 epochMs, QPointF pointMm);
    QString error() const { return m_error; }

private:
    bool put(const QByteArray &bytes);

    QFile m_file;
    QString m_error;
};

} // namespace beacons
