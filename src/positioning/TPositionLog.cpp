// SPDX-License-Identifier: MIT
#include "positioning/TPositionLog.h"

#include "base/errors.h"
#include "positioning/positionreadout.h"

#include <QDateTime>
#include <QStringList>

namespace {

const QString OpenFailure = QStringLiteral("Impossible d'ouvrir le fichier des positions %1 : %2");
const QString WriteFailure = QStringLiteral("Impossible d'écrire le fichier des positions %1 : %2");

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

} // namespace

TPositionLog::TPositionLog(QObject *parent) : QObject(parent)
{}

// m_file closes the log; a failure then only reaches the warning log.
TPositionLog::~TPositionLog() = default;

void TPositionLog::open(const QString &path)
{
    close();
    reportingAs(OpenFailure, path, [&] { m_file.open(path, FileWriteMode::Append); });
    m_headerDue = m_file.wasEmpty();
}

void TPositionLog::close()
{
    const QString path = m_file.path();
    m_headerDue = false;
    reportingAs(WriteFailure, path, [&] { m_file.close(); });
}

void TPositionLog::append(const QDateTime &time, std::optional<quint8> angleA,
                          std::optional<quint8> angleB, std::optional<QPoint> placed)
{
    if (!m_file.isOpen())
        return;
    QByteArray bytes;
    if (m_headerDue)
        bytes = positionLogHeader();
    bytes += positionLogLine(time, angleA, angleB, placed);
    // One write for the header and the line: a failure leaves no header alone.
    reportingAs(WriteFailure, m_file.path(), [&] { m_file.write(bytes); });
    m_headerDue = false;
}

QByteArray positionLogHeader()
{
    return QByteArrayLiteral("time,byte_a,byte_b,angle_a_deg,angle_b_deg,x_px,y_px\n");
}

QByteArray positionLogLine(const QDateTime &time, std::optional<quint8> angleA,
                           std::optional<quint8> angleB, std::optional<QPoint> placed)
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
    };
    return fields.join(QLatin1Char(',')).toUtf8() + '\n';
}
