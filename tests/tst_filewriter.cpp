// SPDX-License-Identifier: MIT
#include "base/errors.h"
#include "base/filewriter.h"
#include "positioning/TPositionLog.h"
#include "support/badpaths.h"
#include "support/fsuid.h"
#include "support/openfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Content = std::optional<QByteArray>;

// A failed open yields a marker instead of an empty array, so a missing or locked file can't pass
// for an empty one in a comparison. The reading descriptor is closed on return, so a later
// descriptorsOn() count doesn't include it.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// The text expected when a writer's own close meets a descriptor that is already gone: the system
// answers EBADF, and its number goes into the message. On Linux that gives "Erreur E/S 9".
const QString LateFailure = QStringLiteral("Erreur E/S %1").arg(EBADF);

// The checks here return from this helper only: a failure marks the test as failed, but the caller
// carries on. The content is flushed when the QFile goes out of scope, so it is on disk before the
// caller opens the file again.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// What a path names that is no regular file: made in the test's directory, or
// one of the system's devices.
enum class NotRegular {
    // Nothing holds the pipe open, so a plain open for writing would wait for a reader, and one
    // for reading would wait for a writer.
    LonePipe,
    // With a reader present the system lets a writer open the pipe, so the refusal can't come from
    // a failed open alone.
    PipeWithReader,
    // Neither end would wait here, whether the code under test opens the pipe for reading or for
    // writing.
    PipeWithBothEnds,
    NullDevice,
    ZeroDevice,
    Socket,
    Directory
};

// Should opening a pipe block after all, the test must fail rather than hang:
// unless the test is done first, this opens the pipe's both ends after a
// while, which lets any open of it return, and puts bytes in it, which lets
// any read of it return. It never decides the test's outcome, and does no
// harm to a path of another kind.
class HangWatchdog
{
public:
    // The path is encoded up front, so the thread works on bytes that don't change while it runs.
    explicit HangWatchdog(const QString &pipe) : m_pipe(QFile::encodeName(pipe))
    {
        // Started in the constructor's body, when the mutex, the condition and the flag it uses
        // already exist.
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate is tested before waiting as well as after each wake-up, so a test that
            // finishes before the thread gets here isn't missed. The result is true once the test
            // is done, and false when ten seconds have passed without that.
            if (m_done.wait_for(lock, std::chrono::seconds(10), [this] { return m_finished; }))
                return;
            // O_RDWR takes both ends at once, which on Linux returns immediately for a pipe. There
            // is no O_CREAT, so a path that doesn't exist stays that way.
            m_fd = ::open(m_pipe.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (m_fd >= 0) {
                // The result is dropped on purpose: the bytes only serve to wake a blocked reader,
                // and a path that refuses them needs no waking.
                [[maybe_unused]] const ssize_t written = ::write(m_fd, "released", 8);
            }
        });
    }
    // The flag is set under the lock, and the lock is released before the join: the thread needs
    // the mutex to leave its wait, so joining while holding it would deadlock. The descriptor is
    // read only after the join, when the thread can no longer write it.
    ~HangWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HangWatchdog(const HangWatchdog &) = delete;
    HangWatchdog &operator=(const HangWatchdog &) = delete;

private:
    QByteArray m_pipe;
    std::mutex m_mutex;
    std::condition_variable m_done;
    // Read and written under m_mutex only, once the thread runs.
    bool m_finished = false;
    // Belongs to the thread until the join, then to the destructor, which closes it. It stays -1
    // when the test finished in time or the open failed.
    int m_fd = -1;
    std::thread m_thread;
};

// The descriptors a fixture holds while a case runs.
class HeldDescriptors
{
public:
    HeldDescriptors() = default;
    ~HeldDescriptors()
    {
        for (const int fd : m_fds)
            ::close(fd);
    }
    // A copy would close the same descriptors a second time, by when their numbers may belong to
    // other files.
    HeldDescriptors(const HeldDescriptors &) = delete;
    HeldDescriptors &operator=(const HeldDescriptors &) = delete;
    // Takes over the descriptor if there is one and tells whether there was, so the result of
    // open() or socket() can be passed straight in: -1 is not stored and gives false, while 0 is a
    // valid descriptor and is kept.
    bool hold(int fd)
    {
        if (fd >= 0)
            m_fds.append(fd);
        return fd >= 0;
    }

private:
    QList<int> m_fds;
};

// Makes `kind` at `path` (or finds it); false when it could not be made.
bool makeNotRegular(NotRegular kind, const QString &path, HeldDescriptors &held)
{
    const QByteArray name = QFile::encodeName(path);
    const bool pipe = kind == NotRegular::LonePipe || kind == NotRegular::PipeWithReader ||
                      kind == NotRegular::PipeWithBothEnds;
    // mkfifo() fails when the name is taken. init() gives each row a new directory, so the name is
    // free.
    if (pipe && ::mkfifo(name.constData(), 0666) != 0)
        return false;
    switch (kind) {
    case NotRegular::LonePipe:
    // The devices exist already and a lone pipe needs nothing beyond mkfifo(), so there is nothing
    // left to do or to hold.
    case NotRegular::NullDevice:
    case NotRegular::ZeroDevice:
        return true;
    case NotRegular::PipeWithReader:
        // Without O_NONBLOCK this open would itself wait for a writer.
        return held.hold(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    case NotRegular::PipeWithBothEnds:
        return held.hold(::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    case NotRegular::Socket: {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The listener is handed over before the length is looked at, so it gets closed even when
        // the path is too long. The comparison leaves room for the final NUL: with a sun_path of
        // 108 bytes, a name of 107 fits and one of 108 is turned down.
        if (!held.hold(listener) || size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // bind() is what creates the socket's entry in the directory. The address was zeroed at
        // its declaration, so the copied name is followed by a NUL although the whole structure is
        // passed.
        return ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) ==
                   0 &&
               ::listen(listener, 1) == 0;
    }
    case NotRegular::Directory:
        return QDir().mkdir(path);
    }
    // Reached only by a value outside the enumeration; each named kind returns from its own case.
    return false;
}

} // namespace

// The data tables carry these types as columns, and QtTest finds a column's type through its
// metatype. The macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(NotRegular)

Q_DECLARE_METATYPE(FileWriteMode)
Q_DECLARE_METATYPE(Content)

class TestFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void writes_data();
    void writes();
    void openRefused_data();
    void openRefused();
    void fullDisk_data();
    void fullDisk();
    void readsTheHead_data();
    void readsTheHead();
    void headRefused_data();
    void headRefused();
    void readsTheTail_data();
    void readsTheTail();
    void notRegularRefused_data();
    void notRegularRefused();
    void reopenReleasesTheFirstFile_data();
    void reopenReleasesTheFirstFile();
    void lateFailureAtClose();
    void lateFailureAtDestructionIsLogged();
    void positionLogLateFailureAtClose();
    void positionLogEndsACutLine_data();
    void positionLogEndsACutLine();

private:
    // Replaced by init() before each data row, which also deletes the directory of the row before.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

// QtTest calls this before each test function and before each row of a data-driven one, so rows
// can reuse fixed names such as "out.txt" without meeting an earlier row's file.
void TestFileWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // QTemporaryDir gives access to its owner alone. The cases that run under FsUidGuard act as
    // another user and must still get into the directory, or they would be refused for the wrong
    // reason.
    QVERIFY(openToEveryUser(m_dir->path()));
}

void TestFileWriter::writes_data()
{
    QTest::addColumn<FileWriteMode>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Content>("before"); // none: no file yet
    QTest::addColumn<QByteArrayList>("written");
    // What the writer must report right after opening: true for a new or empty file and for one
    // just truncated, false only when an append finds bytes.
    QTest::addColumn<bool>("wasEmpty");
    // The whole file at the end. Where the bytes contain a NUL, their length is spelled out, as a
    // literal would otherwise stop there: "bytes as given" writes 3 + 2 + 2 + 4 = 11 bytes.
    QTest::addColumn<QByteArray>("after");

    const QString name = QStringLiteral("out.txt");
    const QByteArray old("old line\r\n");
    const QByteArrayList two{"one\r\n", "two\r\n"};
    const auto truncate = FileWriteMode::Truncate;
    const auto append = FileWriteMode::Append;

    QTest::newRow("truncate, new file")
        << truncate << name << Content() << two << true << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("truncate, file with bytes")
        << truncate << name << Content(old) << two << true << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("append, new file")
        << append << name << Content() << two << true << QByteArray("one\r\ntwo\r\n");
    // Content(QByteArray()) is a file that exists with no bytes in it, unlike Content(), which
    // means no file at all.
    QTest::newRow("append, empty file")
        << append << name << Content(QByteArray()) << two << true << QByteArray("one\r\ntwo\r\n");
    // The only row where the old bytes survive: 10 bytes of the old line followed by the 10 new
    // ones.
    QTest::newRow("append, file with bytes")
        << append << name << Content(old) << two << false << old + "one\r\ntwo\r\n";
    // No text mode: line ends, NUL and bytes above 0x7F go out as given.
    QTest::newRow("bytes as given")
        << truncate << name << Content()
        << QByteArrayList{"a\r\n", "b\n", "c\r", QByteArray("\0\xE9\r\n", 4)} << true
        << QByteArray("a\r\nb\nc\r\0\xE9\r\n", 11);
    QTest::newRow("UTF-8 name") << append << QStringLiteral("journal é€.txt") << Content()
                                << QByteArrayList{"x\n"} << true << QByteArray("x\n");
}

// Builds the expected content write by write and compares it with the file each time, so a writer
// that kept bytes in a buffer until close would fail at the first write.
void TestFileWriter::writes()
{
    QFETCH(FileWriteMode, mode);
    QFETCH(QString, name);
    QFETCH(Content, before);
    QFETCH(QByteArrayList, written);
    QFETCH(bool, wasEmpty);
    QFETCH(QByteArray, after);

    const QString file = path(name);
    // The QFile lives in this block only, so its bytes are flushed and its descriptor is gone
    // before the writer opens the file.
    if (before) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(*before), before->size());
    }

    TFileWriter writer;
    writer.open(file, mode);
    QVERIFY(writer.isOpen());
    QCOMPARE(writer.path(), file);
    QCOMPARE(writer.wasEmpty(), wasEmpty);
    // Only an append starts from the earlier content; value_or() covers the row where no file
    // existed.
    QByteArray expected =
        mode == FileWriteMode::Append ? before.value_or(QByteArray()) : QByteArray();
    for (const QByteArray &bytes : written) {
        writer.write(bytes);
        // Each write is in the file while the writer is still open.
        expected += bytes;
        QCOMPARE(fileBytes(file), expected);
    }
    // Checks the table against the loop: the sum of the writes must be what the row spells out.
    QCOMPARE(expected, after);
    // Exactly one descriptor, the writer's own, since each fileBytes() call has closed its own by
    // now.
    QCOMPARE(descriptorsOn(file).size(), 1);

    writer.close();
    QVERIFY(!writer.isOpen());
    QCOMPARE(writer.path(), QString());
    QVERIFY(descriptorsOn(file).isEmpty());
    QCOMPARE(fileBytes(file), after);
}

void TestFileWriter::openRefused_data()
{
    QTest::addColumn<BadPath>("kind");
    QTest::addColumn<FileWriteMode>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // Four bad paths in two modes make eight rows, because both modes must refuse with the same
    // code and text.
    for (const auto mode : {FileWriteMode::Truncate, FileWriteMode::Append}) {
        const char *how = mode == FileWriteMode::Truncate ? "truncate" : "append";
        QTest::addRow("directory without write permission, %s", how)
            << BadPath::LockedDirectory << mode << 5 << "Accès au fichier refusé";
        QTest::addRow("missing directory, %s", how)
            << BadPath::MissingDirectory << mode << 2 << "Fichier introuvable";
        // The system tells these last two cases apart, as EISDIR and ENOTDIR, but the caller must
        // see the same code and message for both.
        QTest::addRow("path of a directory, %s", how)
            << BadPath::Directory << mode << 3 << "Nom de fichier incorrect";
        QTest::addRow("file used as a directory, %s", how)
            << BadPath::FileAsDirectory << mode << 3 << "Nom de fichier incorrect";
    }
}

void TestFileWriter::openRefused()
{
    QFETCH(BadPath, kind);
    QFETCH(FileWriteMode, mode);
    QFETCH(int, code);
    QFETCH(QString, message);

    const QString target = makeBadPath(kind, m_dir->path(), QStringLiteral("out.txt"));
    // An empty path means the bad path could not be set up; going on would test something else.
    QVERIFY(!target.isEmpty());

    TFileWriter writer;
    try {
        // Root would create the file whatever the directory's mode.
        const FsUidGuard notRoot;
        writer.open(target, mode);
        // QFAIL leaves the function, so an open that succeeds can't reach the checks below. The
        // guard is local to the try block: whether by exception or by return, its scope ends
        // before anything else is checked.
        QFAIL("opened");
    } catch (const EInOutError &e) {
        QCOMPARE(e.code(), code);
        QCOMPARE(e.message(), message);
    }
    QVERIFY(!writer.isOpen());
    QCOMPARE(writer.path(), QString());
    // isFile() rather than exists(), because in one kind the target is a directory that is there
    // before and after.
    QVERIFY(!QFileInfo(target).isFile());
}

void TestFileWriter::readsTheHead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("heldByAWriter");
    QTest::addColumn<QByteArray>("head");

    // Five of the eight bytes, with the carriage return and line feed both counted and kept.
    QTest::newRow("longer file") << QByteArray("abc\r\ndef") << 5 << false << QByteArray("abc\r\n");
    // Asking for more than the file holds is no error: 5 bytes requested, 2 returned.
    QTest::newRow("shorter file") << QByteArray("ab") << 5 << false << QByteArray("ab");
    QTest::newRow("empty file") << QByteArray() << 5 << false << QByteArray();
    QTest::newRow("file a writer holds")
        << QByteArray("x,y\n1,2\n") << 4 << true << QByteArray("x,y\n");
}

void TestFileWriter::readsTheHead()
{
    QFETCH(QByteArray, content);
    QFETCH(int, size);
    QFETCH(bool, heldByAWriter);
    QFETCH(QByteArray, head);

    const QString target = path(QStringLiteral("head.csv"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    TFileWriter writer;
    // Opened in append mode, since truncating would empty the file before its head is read.
    if (heldByAWriter)
        writer.open(target, FileWriteMode::Append);
    QCOMPARE(readFileHead(target, size), head);
}

void TestFileWriter::headRefused_data()
{
    QTest::addColumn<BadPath>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << BadPath::MissingDirectory << 2 << "Fichier introuvable";
    QTest::newRow("file used as a directory")
        << BadPath::FileAsDirectory << 3 << "Nom de fichier incorrect";
}

// The second half, on a write-only file, doesn't depend on the row and so runs once for each.
void TestFileWriter::headRefused()
{
    QFETCH(BadPath, kind);
    QFETCH(int, code);
    QFETCH(QString, message);

    const QString target = makeBadPath(kind, m_dir->path(), QStringLiteral("head.csv"));
    QVERIFY(!target.isEmpty());
    try {
        readFileHead(target, 8);
        QFAIL("read");
    } catch (const EInOutError &e) {
        QCOMPARE(e.code(), code);
        QCOMPARE(e.message(), message);
    }

    // A file its owner may write but not read: the system's own refusal.
    const QString writeOnly = path(QStringLiteral("write-only.csv"));
    {
        QFile file(writeOnly);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("x"), 1);
    }
    // 0222 lets everyone write and nobody read. It is set after the block above has closed the
    // file, and the test's own bytes are in it by then.
    QVERIFY(::chmod(QFile::encodeName(writeOnly).constData(), 0222) == 0);
    try {
        // Root reads whatever the file's mode.
        const FsUidGuard notRoot;
        readFileHead(writeOnly, 8);
        QFAIL("read a write-only file");
    } catch (const EInOutError &e) {
        QCOMPARE(e.code(), 5);
        QCOMPARE(e.message(), QStringLiteral("Accès au fichier refusé"));
    }
}

void TestFileWriter::readsTheTail_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("tail");

    QTest::newRow("last byte, a line end") << QByteArray("x,y\n1,2\n") << 1 << QByteArray("\n");
    // The last byte shows whether the final line was ended: "\n" when it was, here "2" because it
    // was not.
    QTest::newRow("last byte, a line cut short") << QByteArray("x,y\n1,2") << 1 << QByteArray("2");
    QTest::newRow("last bytes") << QByteArray("x,y\n1,2\r\n") << 2 << QByteArray("\r\n");
    QTest::newRow("shorter file") << QByteArray("ab") << 5 << QByteArray("ab");
    QTest::newRow("empty file") << QByteArray() << 1 << QByteArray();
}

void TestFileWriter::readsTheTail()
{
    QFETCH(QByteArray, content);
    QFETCH(int, size);
    QFETCH(QByteArray, tail);

    const QString target = path(QStringLiteral("tail.csv"));
    writeFile(target, content);
    // Read while the position log's writer holds the file.
    TFileWriter writer;
    // Append mode leaves the content just written in place.
    writer.open(target, FileWriteMode::Append);
    QCOMPARE(readFileTail(target, size), tail);
}

void TestFileWriter::notRegularRefused_data()
{
    QTest::addColumn<NotRegular>("kind");
    QTest::addColumn<QString>("device"); // a device of the system, or made in the test's directory
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    const QString notRegular = QStringLiteral("N'est pas un fichier ordinaire");
    QTest::newRow("pipe, nobody at its other end")
        << NotRegular::LonePipe << QString() << 1000 << notRegular;
    QTest::newRow("pipe, a reader at its other end")
        << NotRegular::PipeWithReader << QString() << 1000 << notRegular;
    QTest::newRow("pipe, both ends open")
        << NotRegular::PipeWithBothEnds << QString() << 1000 << notRegular;
    QTest::newRow("character device, null")
        << NotRegular::NullDevice << QStringLiteral("/dev/null") << 1000 << notRegular;
    QTest::newRow("character device, zero")
        << NotRegular::ZeroDevice << QStringLiteral("/dev/zero") << 1000 << notRegular;
    QTest::newRow("socket") << NotRegular::Socket << QString() << 1000 << notRegular;
    // The system's own refusal of a directory to a writer comes first.
    QTest::newRow("directory") << NotRegular::Directory << QString() << 3
                               << QStringLiteral("Nom de fichier incorrect");
}

void TestFileWriter::notRegularRefused()
{
    QFETCH(NotRegular, kind);
    QFETCH(QString, device);
    QFETCH(int, code);
    QFETCH(QString, message);

    const QString target = device.isEmpty() ? path(QStringLiteral("other-kind")) : device;
    // Declared before the watchdog and so destroyed after it: the watchdog's thread has ended when
    // these descriptors are closed.
    HeldDescriptors held;
    QVERIFY(makeNotRegular(kind, target, held));
    const HangWatchdog watchdog(target);

    // Each refusal comes at once, with no descriptor left behind.
    const qsizetype heldBefore = descriptorsOn(target).size();
    // Returns the error instead of checking it here, because QVERIFY inside a lambda would leave
    // only the lambda. Callers check the optional themselves; empty means that nothing was thrown.
    const auto refusal = [&](const std::function<void()> &operation) -> std::optional<EInOutError> {
        try {
            operation();
        } catch (const EInOutError &e) {
            return e;
        }
        return std::nullopt;
    };
    for (const auto mode : {FileWriteMode::Truncate, FileWriteMode::Append}) {
        TFileWriter writer;
        const auto error = refusal([&] { writer.open(target, mode); });
        QVERIFY(error);
        QCOMPARE(error->code(), code);
        QCOMPARE(error->message(), message);
        QVERIFY(!writer.isOpen());
        QCOMPARE(descriptorsOn(target).size(), heldBefore);
    }
    // The readers meet the same refusal; a directory too, as the system
    // refuses it to a writer.
    using Read = QByteArray (*)(const QString &, qsizetype);
    // The conversion to Read gives both functions one type, which the braced list needs.
    for (const Read read : {Read(&readFileHead), Read(&readFileTail)}) {
        const auto error = refusal([&] { read(target, 8); });
        QVERIFY(error);
        QCOMPARE(error->code(), code);
        QCOMPARE(error->message(), message);
        QCOMPARE(descriptorsOn(target).size(), heldBefore);
    }

    TPositionLog log;
    const auto error = refusal([&] { log.open(target); });
    QVERIFY(error);
    // The log puts its own text and the path in front of the writer's message. Passing both values
    // to one arg() call keeps a % sign in the path from being taken for a placeholder.
    QCOMPARE(error->message(),
             QStringLiteral("Impossible d'ouvrir le fichier des positions %1 : %2")
                 .arg(target, message));
    QVERIFY(!log.isOpen());
}

void TestFileWriter::reopenReleasesTheFirstFile_data()
{
    QTest::addColumn<QString>("second"); // relative to the test's directory
    QTest::addColumn<int>("error");      // of the second open

    QTest::newRow("another file") << QStringLiteral("second.txt") << 0;
    QTest::newRow("the same file") << QStringLiteral("first.txt") << 0;
    // The subdirectory "missing" doesn't exist, and opening a file does not create it.
    QTest::newRow("a path that cannot be opened") << QStringLiteral("missing/second.txt") << ENOENT;
}

// Works on TNativeFileWriter directly, which takes encoded bytes and returns 0 or an errno value
// where TFileWriter throws.
void TestFileWriter::reopenReleasesTheFirstFile()
{
    QFETCH(QString, second);
    QFETCH(int, error);

    const QString first = path(QStringLiteral("first.txt"));
    const QString next = path(second);
    TNativeFileWriter writer;
    QCOMPARE(writer.open(QFile::encodeName(first).toStdString(), FileWriteMode::Append), 0);
    QCOMPARE(descriptorsOn(first).size(), 1);

    QCOMPARE(writer.open(QFile::encodeName(next).toStdString(), FileWriteMode::Truncate), error);
    // After a failed second open the writer holds nothing; it does not fall back to the first
    // file.
    QCOMPARE(writer.isOpen(), error == 0);
    // One file held at most, and never the first one past the second open.
    QCOMPARE(descriptorsOn(first).size(), next == first && error == 0 ? 1 : 0);
    if (error == 0) {
        QCOMPARE(descriptorsOn(next).size(), 1);
        QCOMPARE(writer.write("x", 1), 0);
    }
    // Must give 0 in the failed row too, where nothing is open any more.
    QCOMPARE(writer.close(), 0);
    QVERIFY(descriptorsOn(first).isEmpty());
    if (error == 0)
        QCOMPARE(fileBytes(next), QByteArray("x"));
}

void TestFileWriter::fullDisk_data()
{
    QTest::addColumn<FileWriteMode>("mode");
    QTest::newRow("truncate") << FileWriteMode::Truncate;
    QTest::newRow("append") << FileWriteMode::Append;
}

void TestFileWriter::fullDisk()
{
    QFETCH(FileWriteMode, mode);

    const QString file = path(QStringLiteral("out.txt"));
    TFileWriter writer;
    writer.open(file, mode);
    // Done after the open, so that the open succeeds and only the writes meet the full disk.
    QVERIFY(fillDiskUnderItsOwner(file));
    // Every write fails alike, and the file stays open for the next one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            writer.write("line\r\n");
            QFAIL("written");
        } catch (const EInOutError &e) {
            QCOMPARE(e.code(), 101);
            QCOMPARE(e.message(), QStringLiteral("Disque plein"));
        }
        QVERIFY(writer.isOpen());
    }
    // Outside any try block: an exception from this close would fail the test, so failed writes
    // must not be reported again here.
    writer.close();
}

void TestFileWriter::lateFailureAtClose()
{
    const QString file = path(QStringLiteral("out.txt"));
    TFileWriter writer;
    writer.open(file, FileWriteMode::Append);
    writer.write("kept\n");
    // Takes the descriptor away behind the writer's back. The write before it has already
    // succeeded, so only the close can notice.
    QVERIFY(closeUnderItsOwner(file));
    try {
        writer.close();
        QFAIL("closed without a word");
    } catch (const EInOutError &e) {
        QCOMPARE(e.code(), EBADF);
        QCOMPARE(e.message(), LateFailure);
    }
    // Closed all the same: a second close has nothing left to report.
    QVERIFY(!writer.isOpen());
    QCOMPARE(writer.path(), QString());
    writer.close();
    QCOMPARE(fileBytes(file), QByteArray("kept\n"));
}

void TestFileWriter::lateFailureAtDestructionIsLogged()
{
    const QString file = path(QStringLiteral("out.txt"));
    // Held by pointer so that the destructor runs at a chosen point, after the expected message
    // has been announced.
    auto writer = std::make_unique<TFileWriter>();
    writer->open(file, FileWriteMode::Truncate);
    QVERIFY(closeUnderItsOwner(file));
    // Must come before the destruction. QtTest also fails the test if the announced warning does
    // not appear, so this line is the actual check.
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(
            QStringLiteral("Impossible de fermer le fichier %1 : %2").arg(file, LateFailure)));
    writer.reset();
}

void TestFileWriter::positionLogLateFailureAtClose()
{
    const QString file = path(QStringLiteral("positions.csv"));
    TPositionLog log;
    log.open(file);
    log.append(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 10, 500)), 100, 100, QPoint(200, 201),
               QPointF(1500, 1500));
    QVERIFY(closeUnderItsOwner(file));
    try {
        log.close();
        QFAIL("closed without a word");
    } catch (const EInOutError &e) {
        QCOMPARE(e.code(), EBADF);
        QCOMPARE(e.message(), QStringLiteral("Impossible d'écrire le fichier des positions %1 : %2")
                                  .arg(file, LateFailure));
    }
    QVERIFY(!log.isOpen());
    QCOMPARE(log.path(), QString());
    // A new start begins from a clean state: the file has its header, so none
    // comes again.
    log.open(file);
    log.append(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 11)), 100, 100, std::nullopt, std::nullopt);
    log.close();
    // One line end for the header and one for each of the two positions. A header written again on
    // reopening would make it 4.
    QCOMPARE(fileBytes(file).count('\n'), 3);
}

void TestFileWriter::positionLogEndsACutLine_data()
{
    QTest::addColumn<QByteArray>("before"); // under the header
    QTest::addColumn<QByteArray>("kept");   // what the first new line follows

    // A complete line without its end, so that each row can add its own ending or cut the line
    // short.
    const QByteArray line("2024-03-05T07:08:09.012,100,100,45.00,45.00,200,201,1500.0,1500.0");
    QTest::newRow("last line whole") << line + '\n' << line + '\n';
    // The first 30 characters stop inside the third field, at "2024-03-05T07:08:09.012,100,10".
    // The log must end that line and leave its bytes alone.
    QTest::newRow("last line cut short") << line.left(30) << line.left(30) + '\n';
    // Only the line feed is missing, so adding one completes the pair without leaving an empty
    // line.
    QTest::newRow("last line cut after its carriage return") << line + '\r' << line + "\r\n";
    QTest::newRow("header alone") << QByteArray() << QByteArray();
}

void TestFileWriter::positionLogEndsACutLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, kept);

    const QString file = path(QStringLiteral("positions.csv"));
    writeFile(file, positionLogHeader() + before);
    const QDateTime first(QDate(2024, 3, 5), QTime(7, 8, 11));
    const QDateTime second(QDate(2024, 3, 5), QTime(7, 8, 13));
    TPositionLog log;
    log.open(file);
    log.append(first, 100, 100, std::nullopt, std::nullopt);
    // The second line shows that the missing end is supplied once, ahead of the first new line,
    // and not before each one.
    log.append(second, 100, 100, std::nullopt, std::nullopt);
    log.close();
    // Header and lines come from the program's own functions, so this test covers only how they
    // are joined, not their format.
    QCOMPARE(fileBytes(file), positionLogHeader() + kept +
                                  positionLogLine(first, 100, 100, std::nullopt, std::nullopt) +
                                  positionLogLine(second, 100, 100, std::nullopt, std::nullopt));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
