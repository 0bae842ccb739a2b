// SPDX-License-Identifier: MIT
#include "base/filewriter.h"

#include "base/errors.h"
#include "base/inouterror.h"

#include <QSaveFile>

#include <QtGlobal>

namespace {

using NativeRead = int (*)(const std::string &, char *, std::size_t, std::size_t &);

// Lets the head and tail readers share one path: `read` fills a buffer of `size` bytes, and a
// non-zero code becomes an exception. `size` must not be negative.
QByteArray readPart(NativeRead read, const QString &path, qsizetype size)
{
    QByteArray part(size, Qt::Uninitialized);
    std::size_t got = 0;
    if (const int error =
            read(path.toStdString(), part.data(), static_cast<std::size_t>(size), got))
        throw inOutError(error);
    // Cuts off the bytes never written: asking 4096 of a 100-byte file returns 100.
    part.truncate(static_cast<qsizetype>(got));
    return part;
}

} // namespace

QByteArray readFileHead(const QString &path, qsizetype size)
{
    // The parameter's type selects the native overload, not this function's own.
    return readPart(&::readFileHead, path, size);
}

QByteArray readFileTail(const QString &path, qsizetype size)
{
    return readPart(&::readFileTail, path, size);
}

void writeWholeFile(const QString &path, const QByteArray &bytes, const QString &failure)
{
    QSaveFile file(path);
    // Both arguments go in one arg() call, so a "%2" inside the path is not replaced.
    const auto fail = [&] { throw EAppError(failure.arg(path, file.errorString())); };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    // Catches an error (-1) and a short write alike.
    if (file.write(bytes) != bytes.size())
        fail();
    // Until this succeeds only the temporary file exists, and it goes with
    // `file` when this fails.
    if (!file.commit())
        fail();
}

TFileWriter::~TFileWriter()
{
    if (!isOpen())
        return;
    // Closes m_file directly, because close() could throw from the destructor and clears the path
    // this message needs.
    if (const int error = m_file.close())
        qWarning("Impossible de fermer le fichier %s : %s", qUtf8Printable(m_path),
                 qUtf8Printable(inOutError(error).message()));
}

void TFileWriter::open(const QString &path, FileWriteMode mode)
{
    // If closing the earlier file fails, this throws and the new one is not opened.
    close();
    if (const int error = m_file.open(path.toStdString(), mode))
        throw inOutError(error);
    // Set only on success, so path() stays empty after a failed open.
    m_path = path;
}

void TFileWriter::write(const QByteArray &bytes)
{
    if (const int error = m_file.write(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        throw inOutError(error);
}

void TFileWriter::close()
{
    // Cleared before the possible throw, as the file is closed either way.
    m_path.clear();
    if (const int error = m_file.close())
        throw inOutError(error);
}
