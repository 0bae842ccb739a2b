// SPDX-License-Identifier: MIT
#pragma once

#include "base/filewriter_native.h"

#include <QByteArray>
#include <QString>

// The first bytes of the file at `path`, at most `size`; fewer when the file
// is shorter. Raises EInOutError with the run-time's code and text; a pipe, a
// device or a directory is refused without waiting.
QByteArray readFileHead(const QString &path, qsizetype size);

// The same for the file's last bytes; only those are read.
QByteArray readFileTail(const QString &path, qsizetype size);

// Replaces the file at `path` with `bytes` whole or not at all: they go to a
// temporary file beside it, renamed over it once all are written. A failure
// raises EAppError with `failure` (%1 the path, %2 the system's reason).
void writeWholeFile(const QString &path, const QByteArray &bytes, const QString &failure);

// A file written without a buffer of its own: each write() hands its bytes to
// the system before it returns, so a crash loses nothing already written.
// Failures raise EInOutError with the run-time's code and text.
class TFileWriter
{
public:
    TFileWriter() = default;
    // Closes a file still open; no caller is left to tell of a failure then,
    // so it goes to the warning log.
    ~TFileWriter();
    TFileWriter(const TFileWriter &) = delete;
    TFileWriter &operator=(const TFileWriter &) = delete;

    bool isOpen() const { return m_file.isOpen(); }
    // The file open, empty when none is.
    QString path() const { return m_path; }
    // Opens `path`, creating it if missing; closes any earlier file first.
    void open(const QString &path, FileWriteMode mode);
    // Whether the file held nothing once opened.
    bool wasEmpty() const { return m_file.wasEmpty(); }
    // Writes the bytes in full, exactly as given; raises on the first failed write.
    void write(const QByteArray &bytes);
    // Raises when the system reports, this late, a write it could not do;
    // the file is closed either way. Does nothing when no file is open.
    void close();

private:
    TNativeFileWriter m_file;
    QString m_path;
};
