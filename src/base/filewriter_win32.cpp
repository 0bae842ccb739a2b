// SPDX-License-Identifier: MIT
// The file writer over Win32 calls.
#include "base/filewriter_native.h"

#include "base/iocodes.h"

#include "base/win32api.h"

#include <algorithm>
#include <string>

namespace {

HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// The path as Win32 spells it; false when it is no valid UTF-8.
bool toWide(const std::string &utf8, std::wstring &wide)
{
    wide.clear();
    if (utf8.empty())
        return true;
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                               static_cast<int>(utf8.size()), wide.data(), length) == length;
}

// Others may read, write, rename or delete the file while it is held, as on
// POSIX systems: the console keeps its recording file open while recording
// is off, and the file must not stay locked all that while.
constexpr DWORD ShareWithEveryone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The error for a handle that is no file on a disk (a console, a device, a
// pipe): the program's writes and reads would wait on whoever is at its
// other end.
constexpr DWORD NotADiskFile = ERROR_BAD_FILE_TYPE;

// Opens `path` with `access`, and takes it only if it is a file on a disk.
int openDiskFile(const std::wstring &path, DWORD access, DWORD disposition, HANDLE &file)
{
    file = CreateFileW(path.c_str(), access, ShareWithEveryone, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return static_cast<int>(GetLastError());
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        return static_cast<int>(NotADiskFile);
    }
    return 0;
}

// Reads up to `size` bytes from where the file stands, stopping early only at
// its end.
int readOn(HANDLE file, char *data, std::size_t size, std::size_t &got)
{
    got = 0;
    while (got < size) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 20));
        DWORD read = 0;
        if (!ReadFile(file, data + got, wanted, &read, nullptr))
            return static_cast<int>(GetLastError());
        if (read == 0)
            break;
        got += read;
    }
    return 0;
}

// Opens an existing file on disk to read it from its start.
int openToRead(const std::string &utf8Path, HANDLE &file)
{
    std::wstring path;
    if (!toWide(utf8Path, path))
        return ERROR_INVALID_NAME;
    return openDiskFile(path, GENERIC_READ, OPEN_EXISTING, file);
}

} // namespace

int readFileHead(const std::string &utf8Path, char *data, std::size_t size, std::size_t &got)
{
    got = 0;
    HANDLE file;
    if (const int error = openToRead(utf8Path, file))
        return error;
    const int error = readOn(file, data, size, got);
    CloseHandle(file);
    return error;
}

int readFileTail(const std::string &utf8Path, char *data, std::size_t size, std::size_t &got)
{
    got = 0;
    HANDLE file;
    if (const int error = openToRead(utf8Path, file))
        return error;
    int error = 0;
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file, &length)) {
        error = static_cast<int>(GetLastError());
    } else {
        const auto wanted = static_cast<LONGLONG>(size);
        LARGE_INTEGER start{};
        start.QuadPart = length.QuadPart > wanted ? length.QuadPart - wanted : 0;
        if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
            error = static_cast<int>(GetLastError());
        else
            error =
                readOn(file, data, static_cast<std::size_t>(length.QuadPart - start.QuadPart), got);
    }
    CloseHandle(file);
    return error;
}

TNativeFileWriter::~TNativeFileWriter()
{
    if (isOpen())
        CloseHandle(handleOf(m_handle));
}

int TNativeFileWriter::open(const std::string &utf8Path, FileWriteMode mode)
{
    // One writer holds one file: the earlier handle would be lost.
    if (const int error = close())
        return error;
    std::wstring path;
    if (!toWide(utf8Path, path))
        return ERROR_INVALID_NAME;

    // Append access alone makes the system put every write at the file's end.
    // Truncate opens the file as it is and empties it, rather than
    // CREATE_ALWAYS, which refuses a hidden or system file and resets its
    // attributes.
    const DWORD access =
        (mode == FileWriteMode::Truncate ? GENERIC_WRITE : FILE_APPEND_DATA) | FILE_READ_ATTRIBUTES;
    HANDLE file;
    if (const int error = openDiskFile(path, access, OPEN_ALWAYS, file))
        return error;

    LARGE_INTEGER size{};
    if ((mode == FileWriteMode::Truncate && !SetEndOfFile(file)) || !GetFileSizeEx(file, &size)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return static_cast<int>(error);
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    m_wasEmpty = size.QuadPart == 0;
    return 0;
}

int TNativeFileWriter::write(const char *data, std::size_t size)
{
    // WriteFile counts in 32 bits.
    constexpr std::size_t MaxChunk = std::size_t(1) << 30;
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min(size, MaxChunk));
        DWORD written = 0;
        if (!WriteFile(handleOf(m_handle), data, chunk, &written, nullptr))
            return static_cast<int>(GetLastError());
        // A write that takes nothing would take nothing again: the run-time
        // calls that a full disk.
        if (written == 0)
            return ERROR_DISK_FULL;
        data += written;
        size -= written;
    }
    return 0;
}

int TNativeFileWriter::close()
{
    if (!isOpen())
        return 0;
    const HANDLE file = handleOf(m_handle);
    m_handle = NoHandle;
    m_wasEmpty = false;
    // The handle is gone even when closing fails, so it is never retried.
    if (!CloseHandle(file))
        return static_cast<int>(GetLastError());
    return 0;
}

int runtimeIoCode(int systemError)
{
    switch (systemError) {
    case ERROR_FILE_NOT_FOUND:
        return iocode::FileNotFound;
    // A path that cannot name a file to write: a missing folder or drive, a
    // name the file system rejects, or one too long.
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return iocode::InvalidFileName;
    case ERROR_TOO_MANY_OPEN_FILES:
        return iocode::TooManyOpenFiles;
    // Refused by the file's rights or attributes, by a write-protected
    // medium, or by another program that holds the file open and lets nobody
    // write it meanwhile: to the operator it is the same refusal, and the
    // bare number would tell them nothing.
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return iocode::AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return iocode::DiskFull;
    // A pipe, whether it lets a client in or is busy with another.
    case NotADiskFile:
    case ERROR_PIPE_BUSY:
        return iocode::NotRegularFile;
    default:
        return 0;
    }
}
