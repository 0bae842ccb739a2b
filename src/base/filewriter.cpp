// SPDX-License-Identifier: MIT
#include "base/filewriter.h"

#include "base/inouterror.h"

#include <QtGlobal>

QByteArray readFileHead(const QString &path, qsizetype size)
{
    QByteArray head(size, Qt::Uninitialized);
    std::size_t got = 0;
    if (const int error =
            readFileHead(path.toStdString(), head.data(), static_cast<std::size_t>(size), got))
        throw inOutError(error);
    head.truncate(static_cast<qsizetype>(got));
    return head;
}

TFileWriter::~TFileWriter()
{
    if (!isOpen())
        return;
    if (const int error = m_file.close())
        qWarning("Impossible de fermer le fichier %s : %s", qUtf8Printable(m_path),
                 qUtf8Printable(inOutError(error).message()));
}

void TFileWriter::open(const QString &path, FileWriteMode mode)
{
    close();
    if (const int error = m_file.open(path.toStdString(), mode))
        throw inOutError(error);
    m_path = path;
}

void TFileWriter::write(const QByteArray &bytes)
{
    if (const int error = m_file.write(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        throw inOutError(error);
}

void TFileWriter::close()
{
    m_path.clear();
    if (const int error = m_file.close())
        throw inOutError(error);
}
