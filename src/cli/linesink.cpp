// SPDX-License-Identifier: MIT
#include "cli/linesink.h"

#include "base/inouterror.h"

#include <cerrno>
#include <cstdio>

namespace {
// Writes the run's bytes either to a named file or to standard output, the choice being made once
// in the constructor. A null m_file means standard output for the rest of the object's life. File
// errors are raised again as EAppError with the path in the text.
const QString OpenFailure = QStringLiteral("Impossible d'ouvrir le fichier des positions %1 : %2");
const QString WriteFailure = QStringLiteral("Impossible d'écrire le fichier des positions %1 : %2");
const QString OutputFailure = QStringLiteral("Impossible d'écrire sur la sortie standard : %1");
} // namespace

EOutputGone::EOutputGone() : EAppError(QString())
{}

TLineSink::TLineSink(const QString &path) : m_path(path)
{
    if (path.isEmpty())
        return;
    m_file = std::make_unique<TFileWriter>();
    try {
        m_file->open(path, FileWriteMode::Truncate);
    } catch (const EInOutError &e) {
        throw EAppError(OpenFailure.arg(path, e.message()));
    }
}

TLineSink::~TLineSink() = default;

void TLineSink::write(const QByteArray &bytes)
{
    if (m_file) {
        try {
            m_file->write(bytes);
        } catch (const EInOutError &e) {
            throw EAppError(WriteFailure.arg(m_path, e.message()));
        }
        return;
    }
    // Cleared so that a value found after a failure does not come from an earlier call.
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
        std::fflush(stdout) == 0)
        return;
    // Kept before clearerr(), since a library call may change errno.
    const int error = errno;
    std::clearerr(stdout);
#ifdef EPIPE
    if (error == EPIPE)
        throw EOutputGone();
#endif
    throw EAppError(OutputFailure.arg(inOutError(error).message()));
}

void TLineSink::close()
{
    // Standard output stays open, and write() has already flushed it.
    if (!m_file)
        return;
    try {
        m_file->close();
    } catch (const EInOutError &e) {
        throw EAppError(WriteFailure.arg(m_path, e.message()));
    }
}
