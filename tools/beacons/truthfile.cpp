// SPDX-License-Identifier: MIT
#include "truthfile.h"

namespace beacons {

namespace {
// A hundredth of a millimetre: well below anything the beacons' steps resolve.
constexpr int MillimetreDecimals = 2;
} // namespace

QByteArray truthHeader()
{
    return QByteArrayLiteral("time_ms,x_mm,y_mm\n");
}

QByteArray truthLine(qint64 epochMs, QPointF pointMm)
{
    return QByteArray::number(epochMs) + ',' +
           QByteArray::number(pointMm.x(), 'f', MillimetreDecimals) + ',' +
           QByteArray::number(pointMm.y(), 'f', MillimetreDecimals) + '\n';
}

bool TruthFile::open(const QString &path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = m_file.errorString();
        return false;
    }
    return put(truthHeader());
}

bool TruthFile::write(qint64 epochMs, QPointF pointMm)
{
    return put(truthLine(epochMs, pointMm));
}

bool TruthFile::put(const QByteArray &bytes)
{
    // A full disk shows only once the bytes leave QFile's buffer.
    if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

} // namespace beacons
