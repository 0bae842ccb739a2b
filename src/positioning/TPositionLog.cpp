// SPDX-License-Identifier: MIT
#include "positioning/TPositionLog.h"

#include "console/qvInOutError.h"
#include "positioning/positionreadout.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

EInOutError logError(const QString &what, const QString &path, int errnoValue)
{
    const EInOutError reason = inOutError(errnoValue);
    return EInOutError(reason.code(), what.arg(path, reason.message()));
}

const QString OpenFailure = QStringLiteral("Impossible d'ouvrir le fichier des positions %1 : %2");
const QString WriteFailure = QStringLiteral("Impossible d'écrire le fichier des positions %1 : %2");

} // namespace

TPositionLog::TPositionLog(QObject *parent) : QObject(parent)
{}

TPositionLog::~TPositionLog()
{
    close();
}

void TPositionLog::open(const QString &path)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw logError(OpenFailure, path, errno);

    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw logError(OpenFailure, path, error);
    }
    m_fd = fd;
    m_path = path;
    m_headerDue = info.st_size == 0;
}

void TPositionLog::close()
{
    // Every line went to the system as it was appended: nothing is left to flush.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_headerDue = false;
}

void TPositionLog::append(const QDateTime &time, std::optional<quint8> angleA,
                          std::optional<quint8> angleB, std::optional<QPoint> placed)
{
    if (m_fd < 0)
        return;
    QByteArray bytes;
    if (m_headerDue)
        bytes = positionLogHeader();
    bytes += positionLogLine(time, angleA, angleB, placed);

    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            // A write that takes nothing would take nothing again: a full disk.
            throw logError(WriteFailure, m_path, written < 0 ? errno : ENOSPC);
        data += written;
        left -= written;
    }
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
