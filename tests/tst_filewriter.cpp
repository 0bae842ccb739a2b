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
#include <optional>
#include <sys/stat.h>

namespace {

using Content = std::optional<QByteArray>;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

const QString LateFailure = QStringLiteral("Erreur E/S %1").arg(EBADF);

} // namespace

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
    void reopenReleasesTheFirstFile_data();
    void reopenReleasesTheFirstFile();
    void lateFailureAtClose();
    void lateFailureAtDestructionIsLogged();
    void positionLogLateFailureAtClose();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestFileWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(openToEveryUser(m_dir->path()));
}

void TestFileWriter::writes_data()
{
    QTest::addColumn<FileWriteMode>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Content>("before"); // none: no file yet
    QTest::addColumn<QByteArrayList>("written");
    QTest::addColumn<bool>("wasEmpty");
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
    QTest::newRow("append, empty file")
        << append << name << Content(QByteArray()) << two << true << QByteArray("one\r\ntwo\r\n");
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

void TestFileWriter::writes()
{
    QFETCH(FileWriteMode, mode);
    QFETCH(QString, name);
    QFETCH(Content, before);
    QFETCH(QByteArrayList, written);
    QFETCH(bool, wasEmpty);
    QFETCH(QByteArray, after);

    const QString file = path(name);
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
    QByteArray expected =
        mode == FileWriteMode::Append ? before.value_or(QByteArray()) : QByteArray();
    for (const QByteArray &bytes : written) {
        writer.write(bytes);
        // Each write is in the file while the writer is still open.
        expected += bytes;
        QCOMPARE(fileBytes(file), expected);
    }
    QCOMPARE(expected, after);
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

    for (const auto mode : {FileWriteMode::Truncate, FileWriteMode::Append}) {
        const char *how = mode == FileWriteMode::Truncate ? "truncate" : "append";
        QTest::addRow("directory without write permission, %s", how)
            << BadPath::LockedDirectory << mode << 5 << "Accès au fichier refusé";
        QTest::addRow("missing directory, %s", how)
            << BadPath::MissingDirectory << mode << 2 << "Fichier introuvable";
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
    QVERIFY(!target.isEmpty());

    TFileWriter writer;
    try {
        // Root would create the file whatever the directory's mode.
        const FsUidGuard notRoot;
        writer.open(target, mode);
        QFAIL("opened");
    } catch (const EInOutError &e) {
        QCOMPARE(e.code(), code);
        QCOMPARE(e.message(), message);
    }
    QVERIFY(!writer.isOpen());
    QCOMPARE(writer.path(), QString());
    QVERIFY(!QFileInfo(target).isFile());
}

void TestFileWriter::readsTheHead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("heldByAWriter");
    QTest::addColumn<QByteArray>("head");

    QTest::newRow("longer file") << QByteArray("abc\r\ndef") << 5 << false << QByteArray("abc\r\n");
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

void TestFileWriter::reopenReleasesTheFirstFile_data()
{
    QTest::addColumn<QString>("second"); // relative to the test's directory
    QTest::addColumn<int>("error");      // of the second open

    QTest::newRow("another file") << QStringLiteral("second.txt") << 0;
    QTest::newRow("the same file") << QStringLiteral("first.txt") << 0;
    QTest::newRow("a path that cannot be opened") << QStringLiteral("missing/second.txt") << ENOENT;
}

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
    QCOMPARE(writer.isOpen(), error == 0);
    // One file held at most, and never the first one past the second open.
    QCOMPARE(descriptorsOn(first).size(), next == first && error == 0 ? 1 : 0);
    if (error == 0) {
        QCOMPARE(descriptorsOn(next).size(), 1);
        QCOMPARE(writer.write("x", 1), 0);
    }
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

    TFileWriter writer;
    writer.open(QStringLiteral("/dev/full"), mode);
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
    writer.close();
}

void TestFileWriter::lateFailureAtClose()
{
    const QString file = path(QStringLiteral("out.txt"));
    TFileWriter writer;
    writer.open(file, FileWriteMode::Append);
    writer.write("kept\n");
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
    auto writer = std::make_unique<TFileWriter>();
    writer->open(file, FileWriteMode::Truncate);
    QVERIFY(closeUnderItsOwner(file));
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
    QCOMPARE(fileBytes(file).count('\n'), 3);
}

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
