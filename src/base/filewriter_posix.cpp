// SPDX-License-Identifier: MIT
// The file writer over POSIX calls.
#include "base/filewriter_native.h"

#include "base/iocodes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

int descriptorOf(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

} // namespace

TNativeFileWriter::~TNativeFileWriter()
{
    if (isOpen())
        ::close(descriptorOf(m_handle));
}

int TNativeFileWriter::open(const std::string &utf8Path, FileWriteMode mode)
{
    // One writer holds one file: the earlier descriptor would be lost.
    if (const int error = close())
        return error;
    const int how = mode == FileWriteMode::Truncate ? O_TRUNC : O_APPEND;
    int fd;
    do {
        fd = ::open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | how, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;

    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    m_handle = fd;
    m_wasEmpty = info.st_size == 0;
    return 0;
}

int TNativeFileWriter::write(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptorOf(m_handle), data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write that takes nothing would take nothing again: the run-time
        // calls that a full disk.
        if (written == 0)
            return ENOSPC;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int TNativeFileWriter::close()
{
    if (!isOpen())
        return 0;
    const int fd = descriptorOf(m_handle);
    m_handle = NoHandle;
    m_wasEmpty = false;
    // The descriptor is gone even when close fails, so it is never retried:
    // its number may already be another file's. An interruption has lost
    // nothing the system knows of.
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

int readFileHead(const std::string &utf8Path, char *data, std::size_t size, std::size_t &got)
{
    got = 0;
    int fd;
    do {
        fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    int error = 0;
    while (got < size) {
        const ssize_t read = ::read(fd, data + got, size - got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            error = errno;
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    ::close(fd);
    return error;
}

int runtimeIoCode(int systemError)
{
    switch (systemError) {
    case ENOENT:
        return iocode::FileNotFound;
    // A path that cannot name a file to write: a component that is no
    // directory, a name too long, a name the file system rejects, or a
    // directory itself.
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
        return iocode::InvalidFileName;
    case EMFILE:
    case ENFILE:
        return iocode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return iocode::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return iocode::DiskFull;
    default:
        return 0;
    }
}
