// SPDX-License-Identifier: MIT
#pragma once

#include "base/filewriter.h"
#include "positioning/replytimes.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <optional>

class QDateTime;

// What the tracker says of the reading, at the end of its line: the filtered
// position and velocity, and the angles it has rejected so far.
struct TFilteredColumns
{
    QPointF positionMm;
    QPointF velocityMmS;
    int rejected = 0;
};

// The position log: a CSV file in UTF-8, one line per display step, appended
// to a file kept open. Each line goes to the system in one write before
// append() returns, so a crash loses nothing already logged. A file that is
// empty when opened gets the header line first, with its first line; one
// that is not must start with that same header, or it is left untouched; if
// its last line was cut short, the next line still starts a line of its own.
// Failures raise EInOutError with the system's reason in French.
class TPositionLog : public QObject
{
    Q_OBJECT

public:
    explicit TPositionLog(QObject *parent = nullptr);
    ~TPositionLog() override;

    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.path(); }

    // Opens `path` for appending, creating it if missing; closes any earlier
    // one. A non-empty file whose first line is not the header is refused.
    void open(const QString &path);
    // Raises the write error when the system reports, only now, a line it
    // could not write; the log is closed either way.
    void close();
    // `placed` holds Rx, Ry when the target was placed; `millimetres` the
    // position in millimetres when the bearings meet; `replyTimes` how long
    // each beacon took to answer.
    void append(const QDateTime &time, std::optional<quint8> angleA, std::optional<quint8> angleB,
                std::optional<QPoint> placed, std::optional<QPointF> millimetres,
                const TReplyTimes &replyTimes = {},
                const std::optional<TFilteredColumns> &filtered = std::nullopt);

private:
    // Closes a file opened but not taken, before anything was written to it.
    void abandon() noexcept;

    TFileWriter m_file;
    bool m_headerDue = false;
    // The file's last line lacks its end: the next line starts on its own.
    bool m_lineEndDue = false;
};

// "time,byte_a,byte_b,angle_a_deg,angle_b_deg,x_px,y_px,x_mm,y_mm,t_a_ms,t_b_ms,
// xf_mm,yf_mm,vx_mm_s,vy_mm_s,rejected\n"
QByteArray positionLogHeader();

// One line: local time in ISO 8601 with milliseconds, both angle bytes, both
// angles in degrees with a decimal point, Rx and Ry, the position in
// millimetres with one decimal, then each beacon's reply time in
// milliseconds with one decimal, then the filtered position and velocity
// with one decimal and the count of rejected angles when the tracker runs; a
// field is left empty when its value is missing.
QByteArray positionLogLine(const QDateTime &time, std::optional<quint8> angleA,
                           std::optional<quint8> angleB, std::optional<QPoint> placed,
                           std::optional<QPointF> millimetres, const TReplyTimes &replyTimes = {},
                           const std::optional<TFilteredColumns> &filtered = std::nullopt);
