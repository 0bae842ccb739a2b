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

// Opens `path` as a regular file, or refuses it: a directory with EISDIR, as
// the system does for a writer, anything else that is no regular file (a
// pipe, a terminal or another device, a socket) with ENXIO, the system's own
// answer for a pipe with nobody at its other end. Opening does not wait: a
// pipe would block a reader or a writer until someone opened its other end,
// and a terminal must not become the program's controlling one. The
// descriptor blocks again once taken, as the writes and reads expect.
int openRegular(const char *path, int flags, int &fd, struct stat &info)
{
    do {
        fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    int error = 0;
    int status = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        error = ENXIO;
    else if ((status = ::fcntl(fd, F_GETFL)) < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        fd = -1;
    }
    return error;
}

// Reads up to `size` bytes at `offset`, stopping early only at the file's end.
int readAt(int fd, char *data, std::size_t size, off_t offset, std::size_t &got)
{
    got = 0;
    while (got < size) {
        const ssize_t read = ::pread(fd, data + got, size - got, offset + off_t(got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return errno;
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    return 0;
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
    int fd = -1;
    struct stat info;
    if (const int error = openRegular(utf8Path.c_str(), O_WRONLY | O_CREAT | how, fd, info))
        return error;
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
    int fd = -1;
    struct stat info;
    if (const int error = openRegular(utf8Path.c_str(), O_RDONLY, fd, info))
        return error;
    const int error = readAt(fd, data, size, 0, got);
    ::close(fd);
    return error;
}

int readFileTail(const std::string &utf8Path, char *data, std::size_t size, std::size_t &got)
{
    got = 0;
    int fd = -1;
    struct stat info;
    if (const int error = openRegular(utf8Path.c_str(), O_RDONLY, fd, info))
        return error;
    const off_t length = info.st_size;
    const off_t start = length > off_t(size) ? length - off_t(size) : 0;
    const int error = readAt(fd, data, static_cast<std::size_t>(length - start), start, got);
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
    // A pipe, a device or a socket where a file was expected.
    case ENXIO:
        return iocode::NotRegularFile;
    default:
        return 0;
    }
}
