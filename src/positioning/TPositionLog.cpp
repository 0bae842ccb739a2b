// SPDX-License-Identifier: MIT
#include "positioning/TPositionLog.h"

#include "base/errors.h"
#include "base/inouterror.h"
#include "positioning/positionreadout.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace {

const QString OpenFailure = QStringLiteral("Impossible d'ouvrir le fichier des positions %1 : %2");
const QString WriteFailure = QStringLiteral("Impossible d'écrire le fichier des positions %1 : %2");
const QString OtherFormat =
    QStringLiteral("Le fichier %1 n'est pas un journal de positions de ce format");

// Runs a file operation; its failure comes out as the log's `what`, naming
// the file, with the system's reason and the run-time's code.
template <typename Operation>
void reportingAs(const QString &what, const QString &path, Operation &&operation)
{
    try {
        operation();
    } catch (const EInOutError &reason) {
        throw EInOutError(reason.code(), what.arg(path, reason.message()));
    }
}

// Whether the file starts with the header line. Only that many bytes are
// read, however large the file.
bool startsWithHeader(const QString &path)
{
    const QByteArray header = positionLogHeader();
    QByteArray head;
    reportingAs(OpenFailure, path, [&] { head = readFileHead(path, header.size()); });
    return head == header;
}

// The file's last byte; only that one is read, however large the file.
char lastByteOf(const QString &path)
{
    QByteArray tail;
    reportingAs(OpenFailure, path, [&] { tail = readFileTail(path, 1); });
    return tail.isEmpty() ? '\n' : tail.back();
}

// A millimetre coordinate, or a time in milliseconds, with one decimal and a decimal point; a value
// that rounds to zero reads "0.0", never "-0.0".
QString tenthsText(double mm)
{
    const double tenths = std::round(mm * 10.0);
    return QString::number(tenths == 0.0 ? 0.0 : tenths / 10.0, 'f', 1);
}

} // namespace

TPositionLog::TPositionLog(QObject *parent) : QObject(parent)
{}

// m_file closes the log; a failure then only reaches the warning log.
TPositionLog::~TPositionLog() = default;

void TPositionLog::open(const QString &path)
{
    close();
    reportingAs(OpenFailure, path, [&] { m_file.open(path, FileWriteMode::Append); });
    // Checked on the file just opened, so that it is the one written to. Lines
    // of another layout under the header would make a file no reader can use.
    bool ours = true;
    bool lineEndDue = false;
    if (!m_file.wasEmpty()) {
        try {
            ours = startsWithHeader(path);
            // A last line cut short (a full disk, a crash) is ended before the
            // next one starts, or the two would read as one broken line.
            if (ours)
                lineEndDue = lastByteOf(path) != '\n';
        } catch (...) {
            abandon();
            throw;
        }
    }
    if (!ours) {
        abandon();
        throw EAppError(OtherFormat.arg(path));
    }
    m_headerDue = m_file.wasEmpty();
    m_lineEndDue = lineEndDue;
}

void TPositionLog::abandon() noexcept
{
    // Nothing was written, so a failing close has nothing to report.
    try {
        m_file.close();
    } catch (const std::exception &) {
    }
}

void TPositionLog::close()
{
    const QString path = m_file.path();
    m_headerDue = false;
    m_lineEndDue = false;
    reportingAs(WriteFailure, path, [&] { m_file.close(); });
}

void TPositionLog::append(const QDateTime &time, std::optional<quint8> angleA,
                          std::optional<quint8> angleB, std::optional<QPoint> placed,
                          std::optional<QPointF> millimetres, const TReplyTimes &replyTimes,
                          const std::optional<TFilteredColumns> &filtered)
{
    if (!m_file.isOpen())
        return;
    QByteArray bytes;
    if (m_headerDue)
        bytes = positionLogHeader();
    else if (m_lineEndDue)
        bytes = "\n";
    bytes += positionLogLine(time, angleA, angleB, placed, millimetres, replyTimes, filtered);
    // One write for the header or line end and the line: a failure leaves
    // neither alone.
    reportingAs(WriteFailure, m_file.path(), [&] { m_file.write(bytes); });
    m_headerDue = false;
    m_lineEndDue = false;
}

QByteArray positionLogHeader()
{
    return QByteArrayLiteral(
        "time,byte_a,byte_b,angle_a_deg,angle_b_deg,x_px,y_px,x_mm,y_mm,t_a_ms,t_b_ms,"
        "xf_mm,yf_mm,vx_mm_s,vy_mm_s,rejected\n");
}

QByteArray positionLogLine(const QDateTime &time, std::optional<quint8> angleA,
                           std::optional<quint8> angleB, std::optional<QPoint> placed,
                           std::optional<QPointF> millimetres, const TReplyTimes &replyTimes,
                           const std::optional<TFilteredColumns> &filtered)
{
    const QChar point(QLatin1Char('.'));
    const auto byteText = [](std::optional<quint8> angle) {
        return angle ? QString::number(*angle) : QString();
    };
    const auto degreesText = [&point](std::optional<quint8> angle) {
        return angle ? angleDegreesText(*angle, point) : QString();
    };
    const QStringList fields = {
        time.toString(Qt::ISODateWithMs),
        byteText(angleA),
        byteText(angleB),
        degreesText(angleA),
        degreesText(angleB),
        placed ? QString::number(placed->x()) : QString(),
        placed ? QString::number(placed->y()) : QString(),
        millimetres ? tenthsText(millimetres->x()) : QString(),
        millimetres ? tenthsText(millimetres->y()) : QString(),
        replyTimes.msA ? tenthsText(*replyTimes.msA) : QString(),
        replyTimes.msB ? tenthsText(*replyTimes.msB) : QString(),
        filtered ? tenthsText(filtered->positionMm.x()) : QString(),
        filtered ? tenthsText(filtered->positionMm.y()) : QString(),
        filtered ? tenthsText(filtered->velocityMmS.x()) : QString(),
        filtered ? tenthsText(filtered->velocityMmS.y()) : QString(),
        filtered ? QString::number(filtered->rejected) : QString(),
    };
    return fields.join(QLatin1Char(',')).toUtf8() + '\n';
}
