// SPDX-License-Identifier: MIT
// The Win32 file writer against real files in a scratch folder.
#include "base/filewriter_native.h"
#include "base/iocodes.h"
#include "runner.h"

#include <windows.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace {

// A folder of this run's own under the temporary folder, as UTF-8.
std::string scratchFolder()
{
    // GetTempPathW answers a path that ends in a backslash, so the folder name is appended without
    // one. The process id keeps runs that overlap apart, while every case of one run gets the same
    // path and relies on the removal before and after it.
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    const std::u16string base(temp, temp + length);
    const std::string pid = std::to_string(GetCurrentProcessId());
    return utf8(base) + "orvela-writer-" + pid;
}

// The way back from utf8(), for handing paths to the wide Win32 calls. Lengths are passed
// explicitly, so no terminator is counted into the result; text that cannot be measured, the empty
// one included, gives an empty string.
std::wstring wideOf(const std::string &utf8Text)
{
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), int(utf8Text.size()), nullptr, 0);
    std::wstring out(std::size_t(length > 0 ? length : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), int(utf8Text.size()), out.data(), length);
    return out;
}

void writeWholeFile(const std::string &path, const std::string &content)
{
    // CREATE_ALWAYS replaces whatever the path held before, and a share mode of 0 keeps others out
    // until the handle is closed.
    const HANDLE file = CreateFileW(wideOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr);
    // Closed before the count is checked, because a failed check throws and would leave the handle
    // open, which would also block the removal of the scratch folder.
    CloseHandle(file);
    CHECK_EQUAL(written, DWORD(content.size()));
}

// The file's bytes as another reader sees them, sharing it with a writer.
std::string contentOf(const std::string &path)
{
    // The writer under test may still have the file open for writing. Without FILE_SHARE_WRITE
    // here, this open would fail with a sharing violation.
    const HANDLE file =
        CreateFileW(wideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The failure comes back as text, so the caller's comparison fails and shows the error code in
    // its message.
    if (file == INVALID_HANDLE_VALUE)
        return "(cannot be read: " + std::to_string(GetLastError()) + ")";
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with zero bytes, which is what ends the loop.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    return content;
}

// Failures are passed over, since it also runs before a case, when there is usually no folder to
// remove. In that case the search finds nothing and the last call simply fails.
void removeFolder(const std::string &folder)
{
    // The scratch folder holds files and one folder, no deeper.
    WIN32_FIND_DATAW found;
    const std::wstring wideFolder = wideOf(folder);
    const HANDLE search = FindFirstFileW((wideFolder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = wideFolder + L"\\" + name;
            // DeleteFileW refuses a read-only file, so the attributes are reset first.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // DeleteFileW does not remove folders, so an entry it refuses is tried as a folder.
            // RemoveDirectoryW takes only an empty one, which is why nothing may be nested deeper.
            if (!DeleteFileW(path.c_str()))
                RemoveDirectoryW(path.c_str());
        } while (FindNextFileW(search, &found));
        // The search handle keeps the folder in use, so it has to be closed before the folder
        // itself can go.
        FindClose(search);
    }
    RemoveDirectoryW(wideFolder.c_str());
}

// Each case gets a fresh scratch folder, removed afterwards.
TTestCase writerCase(std::string name, std::function<void(const std::string &)> body)
{
    return {"writer: " + name, [body = std::move(body)] {
                const std::string folder = scratchFolder();
                // Clears what an earlier case or a run with the same process id may have left;
                // otherwise CreateDirectoryW would fail on the existing folder.
                removeFolder(folder);
                CHECK(CreateDirectoryW(wideOf(folder).c_str(), nullptr));
                // The destructor also runs when the body throws, so a failed case leaves the next
                // one a fresh start. The writers and handles local to the body are gone by then,
                // and they must be, as an open file could keep the folder from being removed.
                struct Cleanup
                {
                    const std::string &folder;
                    ~Cleanup() { removeFolder(folder); }
                } cleanup{folder};
                body(folder);
            }};
}

// The writer answers 0 for success and an error number otherwise, so a failed write shows its
// number in the message.
void checkWrite(TNativeFileWriter &writer, const std::string &bytes)
{
    CHECK_EQUAL(writer.write(bytes.data(), bytes.size()), 0);
}

// The old content is longer than the new, so bytes left over from it would show up behind "new".
// wasEmpty() must be true although the file had content before the open: it tells the state after
// truncation.
void truncates(const std::string &folder)
{
    const std::string path = folder + "\\log.csv";
    writeWholeFile(path, "old content that is longer\r\n");
    TNativeFileWriter writer;
    CHECK_EQUAL(writer.open(path, FileWriteMode::Truncate), 0);
    CHECK(writer.wasEmpty());
    checkWrite(writer, "new\r\n");
    CHECK_EQUAL(writer.close(), 0);
    CHECK_EQUAL(contentOf(path), std::string("new\r\n"));
}

// Two writes show that the second goes on where the first stopped: "abc", then "\r\nde", then
// "f\n" make "abc\r\ndef\n". The lone LF and the CR LF both have to arrive unchanged.
void appends(const std::string &folder)
{
    const std::string path = folder + "\\console.txt";
    writeWholeFile(path, "abc");
    TNativeFileWriter writer;
    CHECK_EQUAL(writer.open(path, FileWriteMode::Append), 0);
    CHECK(!writer.wasEmpty());
    checkWrite(writer, "\r\nde");
    checkWrite(writer, "f\n");
    CHECK_EQUAL(writer.close(), 0);
    CHECK_EQUAL(contentOf(path), std::string("abc\r\ndef\n"));
}

// A missing file is made, in both modes, and is empty.
void createsMissingFile(const std::string &folder)
{
    for (const FileWriteMode mode : {FileWriteMode::Truncate, FileWriteMode::Append}) {
        const std::string path =
            folder + (mode == FileWriteMode::Truncate ? "\\new-t.txt" : "\\new-a.txt");
        TNativeFileWriter writer;
        CHECK_EQUAL(writer.open(path, mode), 0);
        CHECK(writer.wasEmpty());
        // The length of 4 is given because the text starts with a NUL, at which a plain literal
        // would end. NUL, CR LF and 0xFF together show that bytes pass through with no text
        // translation.
        checkWrite(writer, std::string("\0\r\n\xFF", 4));
        CHECK_EQUAL(writer.close(), 0);
        CHECK_EQUAL(contentOf(path), std::string("\0\r\n\xFF", 4));
    }
}

// Others may read, copy, rename, write and delete the file while the writer
// holds it, as on POSIX systems: the console keeps its recording file open
// while recording is off.
void othersUseTheFileMeanwhile(const std::string &folder)
{
    const std::string path = folder + "\\console é.txt";
    TNativeFileWriter writer;
    CHECK_EQUAL(writer.open(path, FileWriteMode::Truncate), 0);
    checkWrite(writer, "1;2\r\n");
    // Read while the writer is still open: what it has written must be visible to others without
    // waiting for close().
    CHECK_EQUAL(contentOf(path), std::string("1;2\r\n"));

    const std::string copy = folder + "\\copy.txt";
    // TRUE makes the copy fail if the target exists, so success means that this call made the
    // file.
    CHECK(CopyFileW(wideOf(path).c_str(), wideOf(copy).c_str(), TRUE));
    CHECK_EQUAL(contentOf(copy), std::string("1;2\r\n"));

    // The writer goes on in the file under its new name.
    const std::string renamed = folder + "\\renamed.txt";
    CHECK(MoveFileW(wideOf(path).c_str(), wideOf(renamed).c_str()));
    checkWrite(writer, "3;4\r\n");
    CHECK_EQUAL(contentOf(renamed), std::string("1;2\r\n3;4\r\n"));

    // Two writers now hold the same file. The second one's bytes must land behind the ten already
    // there, not over them.
    TNativeFileWriter other;
    CHECK_EQUAL(other.open(renamed, FileWriteMode::Append), 0);
    checkWrite(other, "5;6\r\n");
    CHECK_EQUAL(other.close(), 0);
    CHECK_EQUAL(contentOf(renamed), std::string("1;2\r\n3;4\r\n5;6\r\n"));

    // The deletion is accepted while the writer still has the file open. The name is checked only
    // after close(), since Windows may keep a deleted file's name until its last handle is gone.
    CHECK(DeleteFileW(wideOf(renamed).c_str()));
    CHECK_EQUAL(writer.close(), 0);
    CHECK(GetFileAttributesW(wideOf(renamed).c_str()) == INVALID_FILE_ATTRIBUTES);
}

// A file another program holds and shares with nobody is refused, to the
// writer and to the reader alike.
void fileHeldAloneByAnother(const std::string &folder)
{
    const std::string path = folder + "\\held.csv";
    writeWholeFile(path, "x,y\r\n");
    // The share mode of 0 is what makes every later open fail until this handle is closed.
    const HANDLE held = CreateFileW(wideOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(held != INVALID_HANDLE_VALUE);
    // Closes the handle even when a check throws. It does so before the scratch folder is removed,
    // which could not delete a file held this way.
    struct Release
    {
        HANDLE handle;
        ~Release() { CloseHandle(handle); }
    } release{held};

    TNativeFileWriter writer;
    CHECK_EQUAL(ioFailureOf(writer.open(path, FileWriteMode::Append)).code, iocode::AccessDenied);
    CHECK(!writer.isOpen());
    char head[4];
    std::size_t got = 0;
    CHECK_EQUAL(ioFailureOf(readFileHead(path, head, sizeof head, got)).code, iocode::AccessDenied);
}

// A second open lets go of the first file: another program may then take it
// alone.
void reopenReleasesTheFirstFile(const std::string &folder)
{
    const std::string first = folder + "\\first.txt";
    const std::string second = folder + "\\second.txt";
    TNativeFileWriter writer;
    CHECK_EQUAL(writer.open(first, FileWriteMode::Append), 0);
    CHECK_EQUAL(writer.open(second, FileWriteMode::Truncate), 0);
    // Asking for the file with share mode 0 succeeds only if nobody else has it open, so this open
    // is the proof that the writer has let go of it.
    const HANDLE alone = CreateFileW(wideOf(first).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Taken at once, before CloseHandle can change the thread's last error.
    const DWORD error = GetLastError();
    if (alone != INVALID_HANDLE_VALUE)
        CloseHandle(alone);
    // Comparing error numbers instead of a plain condition puts the Windows error code into the
    // failure message.
    CHECK_EQUAL(alone == INVALID_HANDLE_VALUE ? error : DWORD(0), DWORD(0));
    checkWrite(writer, "x");
    CHECK_EQUAL(writer.close(), 0);
    // The first file was made by the open but never written to, so "x" must have gone to the
    // second one alone.
    CHECK_EQUAL(contentOf(first), std::string());
    CHECK_EQUAL(contentOf(second), std::string("x"));
}

// Offers a buffer of `size` bytes and cuts it to the count the reader reports, so the length of
// the result shows how much was read. The reader's error goes out through `error` for the caller
// to check.
std::string headOf(const std::string &path, std::size_t size, int &error)
{
    std::string head(size, '\0');
    std::size_t got = 0;
    error = readFileHead(path, head.data(), size, got);
    head.resize(got);
    return head;
}

// The counterpart of headOf for the end of the file, with the same cutting to the reported count.
std::string tailOf(const std::string &path, std::size_t size, int &error)
{
    std::string tail(size, '\0');
    std::size_t got = 0;
    error = readFileTail(path, tail.data(), size, got);
    tail.resize(got);
    return tail;
}

// The position log reads a file's first line while it holds it for appending.
void readsTheHead(const std::string &folder)
{
    const std::string path = folder + "\\positions é.csv";
    writeWholeFile(path, "x,y\r\n1,2\r\n");
    TNativeFileWriter writer;
    CHECK_EQUAL(writer.open(path, FileWriteMode::Append), 0);
    int error = -1;
    // The file has ten bytes and the first line takes five of them, so this is a read that stops
    // short of the end.
    CHECK_EQUAL(headOf(path, 5, error), std::string("x,y\r\n"));
    CHECK_EQUAL(error, 0);
    // Asking for 100 bytes of a ten-byte file is no error: the reader answers the ten there are.
    CHECK_EQUAL(headOf(path, 100, error), std::string("x,y\r\n1,2\r\n"));
    CHECK_EQUAL(error, 0);
    CHECK_EQUAL(writer.close(), 0);

    // No file is made on the way: a reader given a missing path has to report it, unlike the
    // writer, which creates the file.
    headOf(folder + "\\missing.csv", 5, error);
    const TIoFailure failure = ioFailureOf(error);
    CHECK_EQUAL(failure.code, iocode::FileNotFound);
    CHECK_EQUAL(failure.text, std::u16string(u"Fichier introuvable"));
}

// The position log reads a file's last byte while it holds it for appending.
void readsTheTail(const std::string &folder)
{
    const std::string path = folder + "\\positions é.csv";
    writeWholeFile(path, "x,y\r\n1,2");
    TNativeFileWriter writer;
    CHECK_EQUAL(writer.open(path, FileWriteMode::Append), 0);
    int error = -1;
    // One byte from the end is the "2", as this file has no line end after its last row.
    CHECK_EQUAL(tailOf(path, 1, error), std::string("2"));
    CHECK_EQUAL(error, 0);
    // A request larger than the file must start at its beginning, not before it: 100 bytes asked,
    // all eight returned.
    CHECK_EQUAL(tailOf(path, 100, error), std::string("x,y\r\n1,2"));
    CHECK_EQUAL(error, 0);
    CHECK_EQUAL(writer.close(), 0);

    const std::string empty = folder + "\\empty.csv";
    writeWholeFile(empty, "");
    // An empty file has no last byte, which is success with nothing read, not a failure.
    CHECK_EQUAL(tailOf(empty, 1, error), std::string());
    CHECK_EQUAL(error, 0);

    tailOf(folder + "\\missing.csv", 1, error);
    CHECK_EQUAL(ioFailureOf(error).code, iocode::FileNotFound);
}

// A path the writer cannot open, made inside the scratch folder.
struct TRefusedOpenRow
{
    std::string name;
    // A function and not a path, because the scratch folder is known only when the case runs, and
    // one row has to create something in it first.
    std::function<std::string(const std::string &folder)> make;
    int code;
    std::u16string text;
};

// A missing parent folder is expected to give the same code as a name with forbidden characters.
// FileNotFound is left to a missing file in a folder that exists, as the reader cases check.
std::vector<TRefusedOpenRow> refusedOpenRows()
{
    return {
        {"missing folder", [](const std::string &folder) { return folder + "\\missing\\f.txt"; },
         iocode::InvalidFileName, u"Nom de fichier incorrect"},
        {"name the file system rejects",
         [](const std::string &folder) { return folder + "\\a<b>.txt"; }, iocode::InvalidFileName,
         u"Nom de fichier incorrect"},
        {"folder in place of a file",
         [](const std::string &folder) {
             const std::string path = folder + "\\sub";
             // The folder has to exist before the writer tries it as a file; removeFolder takes it
             // away as the one nested folder it allows for.
             CreateDirectoryW(wideOf(path).c_str(), nullptr);
             return path;
         },
         iocode::AccessDenied, u"Accès au fichier refusé"},
    };
}

// What is no file on a disk: the writer and the readers refuse it without
// waiting for anyone at its other end.
enum class TPipeServer {
    None,    // no pipe
    Busy,    // a pipe whose server has not asked for a client
    Waiting, // a server waits for a client: opening the pipe succeeds
};

struct TNotOnDiskRow
{
    std::string name;
    // Used as it stands, since these names lie outside the scratch folder.
    std::string path;
    TPipeServer server;
};

// Pipe names are shared by the whole machine, so the process id keeps overlapping runs from
// meeting in the same pipe.
std::string pipePath(const char *name)
{
    return "\\\\.\\pipe\\orvela-" + std::string(name) + "-" + std::to_string(GetCurrentProcessId());
}

std::vector<TNotOnDiskRow> notOnDiskRows()
{
    return {
        {"the null device", "NUL", TPipeServer::None},
        {"a Unix device through Wine's Z: drive", "Z:\\dev\\zero", TPipeServer::None},
        {"a named pipe, its server waiting", pipePath("waiting"), TPipeServer::Waiting},
        {"a named pipe, busy", pipePath("busy"), TPipeServer::Busy},
    };
}

// The pipe's instances, each one waiting for a client without holding the
// test up.
class TPipeInstances
{
public:
    explicit TPipeInstances(std::string path) : m_path(std::move(path)) {}
    ~TPipeInstances()
    {
        // The instances go first: a pending wait still refers to its event and its OVERLAPPED. The
        // latter live in m_waits, which is destroyed only after this body has run.
        for (const HANDLE instance : m_instances)
            CloseHandle(instance);
        for (const HANDLE event : m_events)
            CloseHandle(event);
    }
    // A copy would close the same handles a second time.
    TPipeInstances(const TPipeInstances &) = delete;
    TPipeInstances &operator=(const TPipeInstances &) = delete;

    // One more instance, and its wait for a client if `waiting`.
    bool listen(bool waiting)
    {
        // FILE_FLAG_OVERLAPPED lets ConnectNamedPipe return while its wait goes on. Without it the
        // test would block there, as the client is opened later on this same thread.
        const HANDLE instance = CreateNamedPipeW(
            wideOf(m_path).c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
            PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        if (instance == INVALID_HANDLE_VALUE)
            return false;
        // Stored before anything else can fail, so the destructor closes the instance even when
        // this method answers false.
        m_instances.push_back(instance);
        if (!waiting)
            return true;
        const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!event)
            return false;
        m_events.push_back(event);
        m_waits.emplace_back();
        OVERLAPPED &wait = m_waits.back();
        wait.hEvent = event;
        // An overlapped wait that has started answers zero with ERROR_IO_PENDING. Any other
        // outcome, such as a client already connected, means there is no waiting server, so it
        // counts as a failure.
        return !ConnectNamedPipe(instance, &wait) && GetLastError() == ERROR_IO_PENDING;
    }

private:
    std::string m_path;
    std::vector<HANDLE> m_instances;
    std::vector<HANDLE> m_events;
    // A list, because the system keeps the address of each OVERLAPPED while its wait is pending; a
    // vector would move the elements as it grows.
    std::list<OVERLAPPED> m_waits;
};

// Expects the same refusal from both write modes and both readers. Rows without a server leave the
// pipe object empty, so just the path is tried.
void checkNotOnDisk(const TNotOnDiskRow &row)
{
    TPipeInstances pipe(row.path);
    if (row.server == TPipeServer::Busy)
        CHECK(pipe.listen(false));
    // Starts a new waiting instance before every attempt, because an open that reaches the pipe
    // uses one up. A Waiting row therefore makes four: two for the write modes, one for the head
    // and one for the tail.
    const auto refusal = [&](const std::function<int()> &open) {
        if (row.server == TPipeServer::Waiting)
            CHECK(pipe.listen(true));
        return ioFailureOf(open());
    };
    for (const FileWriteMode mode : {FileWriteMode::Truncate, FileWriteMode::Append}) {
        TNativeFileWriter writer;
        const TIoFailure failure = refusal([&] { return writer.open(row.path, mode); });
        CHECK(!writer.isOpen());
        CHECK_EQUAL(failure.code, iocode::NotRegularFile);
        CHECK_EQUAL(failure.text, std::u16string(u"N'est pas un fichier ordinaire"));
    }
    char bytes[8];
    std::size_t got = 0;
    CHECK_EQUAL(refusal([&] { return readFileHead(row.path, bytes, sizeof bytes, got); }).code,
                iocode::NotRegularFile);
    CHECK_EQUAL(refusal([&] { return readFileTail(row.path, bytes, 1, got); }).code,
                iocode::NotRegularFile);
}

// The path is made once and tried in both modes, so the first refusal must leave nothing behind
// that changes the second.
void checkRefusedOpen(const TRefusedOpenRow &row, const std::string &folder)
{
    const std::string path = row.make(folder);
    for (const FileWriteMode mode : {FileWriteMode::Truncate, FileWriteMode::Append}) {
        TNativeFileWriter writer;
        const int error = writer.open(path, mode);
        CHECK(error != 0);
        CHECK(!writer.isOpen());
        const TIoFailure failure = ioFailureOf(error);
        CHECK_EQUAL(failure.code, row.code);
        CHECK_EQUAL(failure.text, row.text);
    }
}

// scripts/test-windows names a folder on a file system with no room left.
void fullDisk(const std::string &)
{
    char folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("ORVELA_FULL_FOLDER", folder, sizeof folder);
    // The call answers 0 when the variable is not set, and the size it needs when the buffer is
    // too small. Both are ruled out before `length` is used as the length of the text.
    CHECK(length > 0 && length < sizeof folder);
    const std::string path = std::string(folder, length) + "\\positions.csv";
    TNativeFileWriter writer;
    // Opening, which creates the file, must still succeed on the full disk; the failure is
    // expected from the write of 64 KiB.
    CHECK_EQUAL(writer.open(path, FileWriteMode::Append), 0);
    const std::string bytes(64 * 1024, 'x');
    const TIoFailure failure = ioFailureOf(writer.write(bytes.data(), bytes.size()));
    CHECK_EQUAL(failure.code, iocode::DiskFull);
    CHECK_EQUAL(failure.text, std::u16string(u"Disque plein"));
    writer.close();
    // This file lies outside the scratch folder, where the case's own cleanup does not reach it.
    DeleteFileW(wideOf(path).c_str());
}

} // namespace

std::vector<TTestCase> fileWriterTests()
{
    std::vector<TTestCase> cases = {
        writerCase("truncates", truncates),
        writerCase("appends at the end", appends),
        writerCase("creates a missing file", createsMissingFile),
        writerCase("others use the file meanwhile", othersUseTheFileMeanwhile),
        writerCase("a file another holds alone", fileHeldAloneByAnother),
        writerCase("a second open releases the first file", reopenReleasesTheFirstFile),
        writerCase("reads the head of a file it holds", readsTheHead),
        writerCase("reads the tail of a file it holds", readsTheTail),
        writerCase("full disk", fullDisk),
    };
    // These cases need no scratch folder, so they skip writerCase. Each captures its row by value,
    // because the table is gone by the time the case runs.
    for (const TNotOnDiskRow &row : notOnDiskRows())
        cases.push_back({"writer: not on a disk: " + row.name, [row] { checkNotOnDisk(row); }});
    for (const TRefusedOpenRow &row : refusedOpenRows())
        cases.push_back(writerCase("refused: " + row.name, [row](const std::string &folder) {
            checkRefusedOpen(row, folder);
        }));
    return cases;
}
