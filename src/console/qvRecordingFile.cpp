// SPDX-License-Identifier: MIT
#include "console/qvRecordingFile.h"

#include "console/qvInOutError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TRecordingFile::~TRecordingFile()
{
    // Every line went to the system as it was added, so nothing is lost here,
    // and a destructor has no caller to report a failure to.
    if (m_fd >= 0)
        ::close(m_fd);
}

void TRecordingFile::create(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw inOutError(errno);
    m_fd = fd;
}

void TRecordingFile::write(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw inOutError(errno);
        }
        // A write that takes nothing would take nothing again: the run-time
        // calls that a full disk.
        if (written == 0)
            throw inOutError(ENOSPC);
        data += written;
        left -= written;
    }
}
