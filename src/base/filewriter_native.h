// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How a file writer opens its file; both create a missing one.
enum class FileWriteMode {
    Truncate, // an existing file is emptied
    Append,   // an existing file keeps its bytes, and every write lands at its end
};

// Reads the first bytes of the file at `utf8Path`, at most `size`, into
// `data`, sharing the file with a writer that holds it; `got` says how many
// came. Answers 0 or the system's error code, like the writer's calls. Only a
// regular file is read: a pipe or a device is refused at once, never waited on.
int readFileHead(const std::string &utf8Path, char *data, std::size_t size, std::size_t &got);

// The same for the last bytes of the file: at most `size` of them, the file's
// end last; only those are read, however large the file.
int readFileTail(const std::string &utf8Path, char *data, std::size_t size, std::size_t &got);

// The operating system's side of the file writer: unbuffered, so every byte
// is the system's once write() returns. Plain C++ with no Qt, so that each
// platform's twin builds and is tested on its own. Paths are UTF-8. Calls
// answer 0, or the system's error code (errno; GetLastError on Windows).
class TNativeFileWriter
{
public:
    TNativeFileWriter() = default;
    // Releases a file still open, and ignores how that went: call close()
    // to learn it.
    ~TNativeFileWriter();
    TNativeFileWriter(const TNativeFileWriter &) = delete;
    TNativeFileWriter &operator=(const TNativeFileWriter &) = delete;

    bool isOpen() const { return m_handle != NoHandle; }
    // Opens `utf8Path` for writing; others may read it meanwhile. Must be
    // closed. A file still open is closed first, and a failure to close it is
    // the answer, with neither file open. Only a regular file is taken: a
    // pipe, a device, a socket or a directory is refused without waiting for
    // anyone at its other end.
    int open(const std::string &utf8Path, FileWriteMode mode);
    // Whether the file held nothing once opened (always so after Truncate).
    bool wasEmpty() const { return m_wasEmpty; }
    // Writes all `size` bytes; a write the system takes nothing of is a full disk.
    int write(const char *data, std::size_t size);
    // Releases the file whatever the answer; a failure here is one the system
    // kept back until now (a full disk or a lost network file system).
    int close();

private:
    // A descriptor, or a Windows HANDLE; both systems spell "none" as -1.
    static constexpr std::intptr_t NoHandle = -1;
    std::intptr_t m_handle = NoHandle;
    bool m_wasEmpty = false;
};
