// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The console's recording file: created anew once, then appended to line by
// line, each line handed to the operating system before write() returns.
// Failures raise EInOutError with the run-time's code for the errno.
class TRecordingFile
{
public:
    TRecordingFile() = default;
    ~TRecordingFile();
    TRecordingFile(const TRecordingFile &) = delete;
    TRecordingFile &operator=(const TRecordingFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Creates the file at `path`, truncating an existing one; others may read it.
    void create(const QString &path);
    // Writes the bytes in full; raises on the first failed write.
    void write(const QByteArray &bytes);

private:
    int m_fd = -1;
};
