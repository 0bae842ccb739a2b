// SPDX-License-Identifier: MIT
// The settings store and the window placement, against real files in a
// scratch user configuration directory.

#include "app/placement/RzFormState.h"
#include "base/errors.h"
#include "settings/RzRegIniFile.h"
#include "settings/calibrationsetting.h"
#include "settings/inttext.h"
#include "support/fsuid.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// Each test gets a user configuration directory of its own. The process-wide
// XDG_CONFIG_HOME is set before the first QSettings (which keeps the paths it
// found first), and every test then points the user scope at a fresh one.
class SettingsDir
{
public:
    // Must run before QApplication and before the first QSettings, as main does. The directory is
    // static so that it lasts until the process ends, because the environment variable goes on
    // naming it.
    static void isolateProcess()
    {
        static QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    }

    SettingsDir()
    {
        // setPath affects only QSettings objects created afterwards, so a SettingsDir has to exist
        // before the test builds its store.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }

    // The destructor body runs before m_dir is destroyed. Giving the owner write access back at
    // that point lets QTemporaryDir remove the file even when a test failed between makeReadOnly
    // and makeWritable.
    ~SettingsDir() { makeWritable(); }

    QString path() const { return m_dir.path(); }
    // QSettings puts a native user-scope file at organisation/application.conf under the path
    // given to setPath, so these two names have to match the ones rawText opens.
    QString filePath() const { return m_dir.filePath(QStringLiteral("QV/Orvela.conf")); }

    // A missing or unopenable file gives an empty array, the same as an empty file. A test that
    // must tell the two apart has to check for existence as well.
    QByteArray fileContent() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Replaces the file behind the store's back. QSettings keeps the content of
    // the files it has read and sees a change by size and modification time
    // (to the millisecond), so the new file is dated a second after the old.
    void writeFile(const QByteArray &content) const
    {
        const QFileInfo info(filePath());
        QDir().mkpath(info.absolutePath());
        // The old date is read before the file is opened for truncation, which would change it.
        // Counting from that date and not from the clock keeps successive writes distinct: a file
        // dated 12:00:00.000 is replaced by one dated 12:00:01.000, even if both writes fall
        // within one millisecond.
        const QDateTime previous =
            info.exists() ? info.lastModified().toUTC() : QDateTime::currentDateTimeUtc();
        QFile file(filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
        QVERIFY(file.flush()); // a write at close would date the file again
        // setFileTime needs an open file, so the date is set here and not after the close.
        QVERIFY(file.setFileTime(previous.addSecs(1), QFileDevice::FileModificationTime));
    }

    // The file stays readable to an ordinary user, but the directory refuses
    // new files (QSettings writes a new file and renames it over the old one).
    void makeReadOnly() const
    {
        const auto readExec = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        // QTemporaryDir creates its directory for the owner alone. A different user needs the read
        // and search bits on this level too, or could not even read the settings file. Write
        // access is withdrawn only from the inner folder, further down.
        QVERIFY(QFile::setPermissions(path(), readExec | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(QFileInfo(filePath()).absolutePath(), readExec));
    }

    // Restores only the inner folder, the one makeReadOnly closed. The result is ignored because
    // the destructor calls this for every test, including those that never created the folder.
    void makeWritable() const
    {
        QFile::setPermissions(QFileInfo(filePath()).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    QTemporaryDir m_dir;
};

// What a raw QSettings over the same file holds, as its text.
QString rawText(const QString &path)
{
    // A fresh QSettings with the default fallbacks, independent of the store's own reading rules.
    // A key that is absent comes back as an empty text, and so does an unquoted value with a
    // comma, since QSettings makes a list of it and a list of several items has no text form.
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                  QStringLiteral("Orvela"));
    return raw.value(path).toString();
}

// Runs the body and turns a thrown EStoreError into its message, so a test can compare it with
// QCOMPARE. The fixed text for the case without an error makes a missing exception show up as an
// ordinary mismatch. Exceptions of other types pass through.
template <typename Body>
QString storeErrorOf(Body &&body)
{
    try {
        body();
    } catch (const EStoreError &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

QByteArray junk(qsizetype size)
{
    // The fixed seed gives the same bytes on every run, so a failure on the junk rows can be
    // repeated.
    QRandomGenerator random(20240611);
    // The buffer can start uninitialised because the loop below overwrites each of its bytes.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

} // namespace

// Checks the store from three sides: files written by hand and read through the store, values
// written by the store and read back from the raw file, and operations the disk or the arguments
// make fail. QtTest calls init and cleanup around each data row, so rows share no file. The _data
// functions run before init and therefore cannot use m_dir.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir = std::make_unique<SettingsDir>(); }
    // QtTest calls this after a failed row as well, so the directory of one row is gone before the
    // next row sets its own path.
    void cleanup() { m_dir.reset(); }

    void parseIntText_data();
    void parseIntText();
    void firstStartGivesDefaults();
    void readsText_data();
    void readsText();
    void readsFlags_data();
    void readsFlags();
    void valueOfAnotherType_data();
    void valueOfAnotherType();
    void readsStrings_data();
    void readsStrings();
    void stringOfAnotherType_data();
    void stringOfAnotherType();
    void writesText();
    void corruptFile_data();
    void corruptFile();
    void seesFileEditedBehindItsBack();
    void ignoresOrganisationFile();
    void namelessSectionIsRefused();
    void refusedWriteLeavesFileAndMemory();
    void writesTextValues_data();
    void writesTextValues();
    void deletesKeys();
    void refusedDeletionKeepsTheKey_data();
    void refusedDeletionKeepsTheKey();
    void storedCalibration_data();
    void storedCalibration();

private:
    std::unique_ptr<SettingsDir> m_dir;
};

void TestSettingsStore::parseIntText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    // Kept in a variable because the literal -2147483648 is not an int in C++: 2147483648 is typed
    // first and does not fit. Streaming the literal would not match the int column.
    const int intMin = std::numeric_limits<qint32>::min();
    QTest::newRow("leading spaces, minus") << " -8" << true << -8;
    QTest::newRow("plus") << "+12" << true << 12;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << true << intMin;
    // Out of range is refused rather than clamped or wrapped, for decimal text in both directions.
    QTest::newRow("one past largest") << "2147483648" << false << 0;
    QTest::newRow("one past smallest") << "-2147483649" << false << 0;
    QTest::newRow("far too long") << "99999999999999999999999" << false << 0;
    QTest::newRow("dollar") << "$FF" << true << 255;
    QTest::newRow("0x largest") << "0x7FFFFFFF" << true << 2147483647;
    QTest::newRow("0X lower-case digits") << "0Xff" << true << 255;
    // Hexadecimal digits fill a 32-bit pattern that is then taken as signed, so eight F digits
    // give -1. Decimal text has no such wrap: 2147483648 is refused above.
    QTest::newRow("x eight F") << "xFFFFFFFF" << true << -1;
    QTest::newRow("X") << "X10" << true << 16;
    QTest::newRow("minus before mark") << "-0x1" << true << -1;
    QTest::newRow("minus before dollar") << " -$10" << true << -16;
    // The pattern 0x80000000 is already the smallest number, and negating it in 32 bits gives the
    // same pattern again, so the sign changes nothing.
    QTest::newRow("minus before sign bit") << "-0x80000000" << true << intMin;
    // Nine digits are accepted here and refused in the next row. The value decides, not the digit
    // count: leading zeros do not use up any of the 32 bits.
    QTest::newRow("hex leading zeros") << "$000000001" << true << 1;
    QTest::newRow("hex past 32 bits") << "$100000000" << false << 0;
    QTest::newRow("mark without digits") << "0x" << false << 0;
    QTest::newRow("dollar alone") << "$" << false << 0;
    QTest::newRow("hex then letter") << "$FG" << false << 0;
    QTest::newRow("trailing letter") << "12a" << false << 0;
    // Spaces are allowed in front only. Anything left over after the digits makes the whole text
    // invalid, a space included.
    QTest::newRow("trailing space") << "12 " << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("spaces only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("two signs") << "+-1" << false << 0;
    // The sign has to touch the number. Only the spaces before the sign are skipped, and a tab, as
    // in the next row, does not count as a space.
    QTest::newRow("space after sign") << "- 8" << false << 0;
    QTest::newRow("tab before") << "\t8" << false << 0;
    // The x is a mark only at the start of the number or right after a single leading zero. Here
    // the digits have already begun, so it is a stray letter.
    QTest::newRow("zero then x later") << "00x1" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    // U+0663 is a digit to Unicode-aware tests such as QChar::isDigit. This row holds the parser
    // to the ASCII digits.
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0663)) << false << 0;
}

void TestSettingsStore::parseIntText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    // The leading colons are needed: inside this method the plain name would find the test method
    // itself, which hides the free function.
    const std::optional<qint32> parsed = ::parseIntText(text);
    QCOMPARE(parsed.has_value(), valid);
    // In the rows marked invalid the value column is a filler and is not compared.
    if (valid)
        QCOMPARE(*parsed, value);
}

void TestSettingsStore::firstStartGivesDefaults()
{
    TRzRegIniFile store;
    QCOMPARE(store.ReadFlag(QStringLiteral("MainForm"), QStringLiteral("Saved"), false), false);
    QCOMPARE(store.ReadInt(QStringLiteral("parms"), QStringLiteral("BeaconAComPort"), 1), 1);
    QCOMPARE(store.ReadInt(QStringLiteral("parms"), QStringLiteral("BeaconBComPort"), 2), 2);
    // The default is true here and false for the other flag, so a store that answered every
    // missing flag with one fixed value would fail.
    QCOMPARE(store.ReadFlag(QStringLiteral("MainForm"), QStringLiteral("Maximized"), true), true);
    // The location is made, empty, by the first use.
    QVERIFY(QFileInfo::exists(m_dir->filePath()));
    // Only meaningful together with the existence check above, since fileContent is empty for a
    // missing file too.
    QCOMPARE(m_dir->fileContent(), QByteArray());
}

void TestSettingsStore::readsText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");

    // Left, read with the default 424.
    QTest::newRow("space, minus, 8") << QByteArray("[MainForm]\nLeft=\" -8\"\n") << -8;
    QTest::newRow("hex") << QByteArray("[MainForm]\nLeft=0x10\n") << 16;
    // Text that is no number is treated like a missing key: the caller's default comes back and no
    // error is thrown. Stored values that are not text are another matter, see valueOfAnotherType.
    QTest::newRow("letters") << QByteArray("[MainForm]\nLeft=abc\n") << 424;
    QTest::newRow("empty") << QByteArray("[MainForm]\nLeft=\n") << 424;
    QTest::newRow("too large") << QByteArray("[MainForm]\nLeft=2147483648\n") << 424;
    // QSettings splits an unquoted comma into a list and keeps a quoted one as a single text. Both
    // forms must end at the default, and neither may yield the 1 in front of the comma.
    QTest::newRow("comma list") << QByteArray("[MainForm]\nLeft=1,2\n") << 424;
    QTest::newRow("quoted comma") << QByteArray("[MainForm]\nLeft=\"1,2\"\n") << 424;
    QTest::newRow("comma list with bytes")
        << QByteArray("[MainForm]\nLeft=1,@ByteArray(xy)\n") << 424;
    // A typed 32-bit number in the file is accepted as it is, although the store itself writes
    // numbers as text. A 16-bit one is refused in valueOfAnotherType_data.
    QTest::newRow("32-bit number")
        << QByteArray("[MainForm]\nLeft=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n") << 5;
    QTest::newRow("other section") << QByteArray("[parms]\nLeft=7\n") << 424;
    // A key above the first section header belongs to no section, so it must not answer for
    // MainForm, even though that section exists and merely lacks Left.
    QTest::newRow("key without section") << QByteArray("Left=7\n[MainForm]\nTop=1\n") << 424;
}

void TestSettingsStore::readsText()
{
    QFETCH(QByteArray, file);
    QFETCH(int, expected);

    m_dir->writeFile(file);
    TRzRegIniFile store;
    QCOMPARE(store.ReadInt(QStringLiteral("MainForm"), QStringLiteral("Left"), 424), expected);
}

void TestSettingsStore::readsFlags_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1") << QByteArray("[MainForm]\nSaved=1\n") << false << true;
    QTest::newRow("0") << QByteArray("[MainForm]\nSaved=0\n") << true << false;
    // A flag is read as a number and any value but zero counts as true, so -2 gives true.
    QTest::newRow("any other number") << QByteArray("[MainForm]\nSaved=-2\n") << false << true;
    QTest::newRow("letters, default false")
        << QByteArray("[MainForm]\nSaved=yes\n") << false << false;
    // The default true is what makes this row tell something: a store that understood the word
    // "no" would return false, while one that falls back on unparsable text returns true.
    QTest::newRow("letters, default true") << QByteArray("[MainForm]\nSaved=no\n") << true << true;
    QTest::newRow("missing") << QByteArray("[MainForm]\nLeft=1\n") << false << false;
}

void TestSettingsStore::readsFlags()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);

    m_dir->writeFile(file);
    TRzRegIniFile store;
    QCOMPARE(store.ReadFlag(QStringLiteral("MainForm"), QStringLiteral("Saved"), defaultValue),
             expected);
}

// Present values of a foreign type raise an error instead of giving the default. The rows show two
// messages, split by length: up to the four bytes of a 32-bit number it is the wrong type, beyond
// that the data could not be fetched. Hence four bytes and five bytes differ.
void TestSettingsStore::valueOfAnotherType_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");

    const QString wrongType = QStringLiteral("Type de données incorrect pour 'BeaconAComPort'");
    const QString tooLong = QStringLiteral("Echec à l'obtention des données pour 'BeaconAComPort'");
    QTest::newRow("4 bytes") << QVariant(QByteArray("\x01\x02\x03\x04", 4)) << wrongType;
    QTest::newRow("5 bytes") << QVariant(QByteArray("\x01\x02\x03\x04\x05", 5)) << tooLong;
    QTest::newRow("no bytes") << QVariant(QByteArray()) << wrongType;
    // An invalid QVariant still leaves its key in the file, so this counts as a value of the wrong
    // type and not as a missing key.
    QTest::newRow("invalid") << QVariant() << wrongType;
    QTest::newRow("16-bit number") << QVariant::fromValue<short>(3) << wrongType;
    QTest::newRow("rectangle") << QVariant(QRect(1, 2, 3, 4)) << tooLong;
}

void TestSettingsStore::valueOfAnotherType()
{
    QFETCH(QVariant, value);
    QFETCH(QString, message);

    {
        // The block ends the life of this QSettings, whose destructor writes pending changes out,
        // so the file holds the foreign value before the store is created.
        QSettings raw(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                      QStringLiteral("Orvela"));
        raw.setValue(QStringLiteral("parms/BeaconAComPort"), value);
    }
    TRzRegIniFile store;
    QCOMPARE(storeErrorOf([&] {
                 store.ReadInt(QStringLiteral("parms"), QStringLiteral("BeaconAComPort"), 1);
             }),
             message);
    // A write replaces it with text.
    store.WriteInt(QStringLiteral("parms"), QStringLiteral("BeaconAComPort"), 3);
    // The newline on both sides makes the match a whole line, so neither a longer key name nor a
    // value such as 31 could pass.
    QVERIFY(m_dir->fileContent().contains("\nBeaconAComPort=3\n"));
    // The default is 1, so the 3 can only come from the store. The read that threw before now
    // succeeds because the value has become text.
    QCOMPARE(store.ReadInt(QStringLiteral("parms"), QStringLiteral("BeaconAComPort"), 1), 3);
}

void TestSettingsStore::readsStrings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    // ports/COM3, read with the default "none".
    QTest::newRow("path") << QByteArray("[ports]\nCOM3=/dev/ttyUSB0\n") << "/dev/ttyUSB0";
    // QSettings hands this over as a list of two items. ReadString has to put them together again
    // with the comma, or a device path typed by hand without quotes would be lost.
    QTest::newRow("comma, written by hand")
        << QByteArray("[ports]\nCOM3=/dev/odd,name\n") << "/dev/odd,name";
    QTest::newRow("quoted comma") << QByteArray("[ports]\nCOM3=\"a, b\"\n") << "a, b";
    // An empty text is a value of its own here and does not give the default. ReadInt differs: for
    // it, an empty value is no number.
    QTest::newRow("empty") << QByteArray("[ports]\nCOM3=\n") << "";
    QTest::newRow("number") << QByteArray("[ports]\nCOM3=7\n") << "7";
    QTest::newRow("missing key") << QByteArray("[ports]\nCOM4=/dev/ttyS0\n") << "none";
    QTest::newRow("other section") << QByteArray("[parms]\nCOM3=/dev/ttyS0\n") << "none";
    // A null array stands for "write no file at all", which the test tells from an empty file by
    // isNull.
    QTest::newRow("no file") << QByteArray() << "none";
}

void TestSettingsStore::readsStrings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);

    if (!file.isNull())
        m_dir->writeFile(file);
    TRzRegIniFile store;
    QCOMPARE(
        store.ReadString(QStringLiteral("ports"), QStringLiteral("COM3"), QStringLiteral("none")),
        expected);
}

// As for numbers, a foreign type is an error and its length picks the message: ten bytes cannot be
// fetched, two bytes are merely of the wrong type.
void TestSettingsStore::stringOfAnotherType_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");

    const QString wrongType = QStringLiteral("Type de données incorrect pour 'COM3'");
    const QString tooLong = QStringLiteral("Echec à l'obtention des données pour 'COM3'");
    QTest::newRow("bytes") << QVariant(QByteArray("/dev/ttyS0")) << tooLong;
    QTest::newRow("few bytes") << QVariant(QByteArray("ab")) << wrongType;
    QTest::newRow("32-bit number") << QVariant(3) << wrongType;
    QTest::newRow("rectangle") << QVariant(QRect(1, 2, 3, 4)) << tooLong;
    // A plain list of texts can be joined with commas, as readsStrings shows. One item that is a
    // byte array takes that way out, and the read fails.
    QTest::newRow("list with bytes")
        << QVariant(QVariantList{QStringLiteral("/dev/ttyS0"), QByteArray("xy")}) << tooLong;
}

void TestSettingsStore::stringOfAnotherType()
{
    QFETCH(QVariant, value);
    QFETCH(QString, message);

    {
        QSettings raw(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                      QStringLiteral("Orvela"));
        raw.setValue(QStringLiteral("ports/COM3"), value);
    }
    TRzRegIniFile store;
    QCOMPARE(storeErrorOf([&] {
                 store.ReadString(QStringLiteral("ports"), QStringLiteral("COM3"), QString());
             }),
             message);
}

// Numbers and flags go into the file as plain decimal text, flags as 1 and 0. The first store is
// destroyed before the file is inspected, and a second one then reads the same values back.
void TestSettingsStore::writesText()
{
    {
        TRzRegIniFile store;
        store.WriteInt(QStringLiteral("parms"), QStringLiteral("BeaconAComPort"), 1);
        store.WriteInt(QStringLiteral("parms"), QStringLiteral("BeaconBComPort"), -8);
        store.WriteFlag(QStringLiteral("MainForm"), QStringLiteral("Saved"), true);
        store.WriteFlag(QStringLiteral("MainForm"), QStringLiteral("Maximized"), false);
        store.WriteInt(QStringLiteral("MainForm"), QStringLiteral("Left"),
                       std::numeric_limits<qint32>::min());
    }
    // Written at once: the file holds it before the store is gone as well.
    const QByteArray file = m_dir->fileContent();
    // The key patterns begin with a newline so that they match from the start of a line. The
    // section patterns do not, because the first section opens the file and has no newline before
    // it.
    for (const char *line :
         {"[parms]\n", "\nBeaconAComPort=1\n", "\nBeaconBComPort=-8\n", "[MainForm]\n",
          "\nSaved=1\n", "\nMaximized=0\n", "\nLeft=-2147483648\n"})
        QVERIFY2(file.contains(line), line);

    TRzRegIniFile again;
    // The defaults passed here, 2 and false, differ from what was written, so a store that found
    // nothing would not pass.
    QCOMPARE(again.ReadInt(QStringLiteral("parms"), QStringLiteral("BeaconBComPort"), 2), -8);
    QCOMPARE(again.ReadFlag(QStringLiteral("MainForm"), QStringLiteral("Saved"), false), true);
}

// Each row gives the damaged file and what Left must read as: 5 where the damage leaves that line
// usable, 424, the default, where it does not. In no row may the store throw.
void TestSettingsStore::corruptFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expectedLeft");

    QTest::newRow("binary junk") << junk(64 * 1024) << 424;
    QTest::newRow("huge junk") << junk(8 * 1024 * 1024) << 424;
    // The length is passed because the constructor would otherwise stop at the first NUL and the
    // damage would not reach the file.
    QTest::newRow("nul bytes") << QByteArray("[MainForm]\nLeft=\0\0\0\nTop=3\n", 27) << 424;
    QTest::newRow("key without section") << QByteArray("Left=5\nTop=4\n") << 424;
    QTest::newRow("line without equals") << QByteArray("[MainForm]\njunk\nLeft=5\n") << 5;
    QTest::newRow("section never closed") << QByteArray("[MainForm\nLeft=5\n") << 5;
    // The open quote spoils the value of Left, so it is no number any more and the default
    // applies.
    QTest::newRow("quote never closed") << QByteArray("[MainForm]\nLeft=\"5\nRight=9\n") << 424;
    // The mark in front of the bracket must not hide the section header, otherwise Left would
    // belong to no section and read as 424.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[MainForm]\nLeft=5\n") << 5;
}

void TestSettingsStore::corruptFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, expectedLeft);

    m_dir->writeFile(file);
    {
        TRzRegIniFile store;
        QCOMPARE(store.ReadInt(QStringLiteral("MainForm"), QStringLiteral("Left"), 424),
                 expectedLeft);
        // A file QSettings found malformed is still written, and no error is
        // reported for it.
        store.WriteInt(QStringLiteral("MainForm"), QStringLiteral("Top"), 7);
        store.WriteFlag(QStringLiteral("MainForm"), QStringLiteral("Saved"), true);
    }
    TRzRegIniFile again;
    // Two of the rows already carry a Top of 3 or 4, and the default is 0, so only the 7 written
    // above satisfies this.
    QCOMPARE(again.ReadInt(QStringLiteral("MainForm"), QStringLiteral("Top"), 0), 7);
    // The write made QSettings rewrite the whole file. Left must read as it did before, so what
    // was recovered from the damaged file has to survive that rewrite.
    QCOMPARE(again.ReadInt(QStringLiteral("MainForm"), QStringLiteral("Left"), 424), expectedLeft);
}

// Covers a store that is already open and one created later, since QSettings keeps file contents
// in the process beyond the life of a single object. Both files are 18 bytes long, so only the
// date set by writeFile gives the change away.
void TestSettingsStore::seesFileEditedBehindItsBack()
{
    const QString section = QStringLiteral("MainForm");
    const QString key = QStringLiteral("Left");
    {
        TRzRegIniFile store;
        store.WriteInt(section, key, 5);
        // Same size as what the store wrote.
        m_dir->writeFile("[MainForm]\nLeft=6\n");
        // The same store object has to look at the file again on this read. Content remembered
        // from its own write would give 5.
        QCOMPARE(store.ReadInt(section, key, 0), 6);
    }
    m_dir->writeFile("[MainForm]\nLeft=7\n");
    TRzRegIniFile next;
    QCOMPARE(next.ReadInt(section, key, 0), 7);
}

// By default QSettings falls back to the organisation-wide file next to the application's folder
// when a key is missing. With that fallback active, the 7 written here would be returned instead
// of the default 424.
void TestSettingsStore::ignoresOrganisationFile()
{
    QDir().mkpath(m_dir->path());
    QFile orgFile(m_dir->path() + QStringLiteral("/QV.conf"));
    QVERIFY(orgFile.open(QIODevice::WriteOnly));
    orgFile.write("[MainForm]\nLeft=7\n");
    orgFile.close();

    TRzRegIniFile store;
    QCOMPARE(store.ReadInt(QStringLiteral("MainForm"), QStringLiteral("Left"), 424), 424);
}

void TestSettingsStore::namelessSectionIsRefused()
{
    TRzRegIniFile store;
    // The message ends with the section's name, which is empty here, hence the trailing space in
    // the expected text.
    QCOMPARE(storeErrorOf([&] { store.WriteInt(QString(), QStringLiteral("Left"), 1); }),
             QStringLiteral("Echec à la création de la clé "));
    QCOMPARE(m_dir->fileContent(), QByteArray());
}

void TestSettingsStore::refusedWriteLeavesFileAndMemory()
{
    m_dir->writeFile("[MainForm]\nLeft=5\n");
    TRzRegIniFile store;
    // Makes the store read the file while it is still intact, so that there is remembered content
    // which the refused writes below could spoil.
    QCOMPARE(store.ReadInt(QStringLiteral("MainForm"), QStringLiteral("Left"), 0), 5);
    const QByteArray before = m_dir->fileContent();

    m_dir->makeReadOnly();
    {
        // Permission bits do not hold root back, so the refusal is tested under this guard. The
        // block keeps it to the two writes, and the later checks and the successful write run
        // outside it.
        FsUidGuard unprivileged;
        QCOMPARE(storeErrorOf([&] {
                     store.WriteInt(QStringLiteral("MainForm"), QStringLiteral("Left"), 99);
                 }),
                 QStringLiteral("Echec à la définition des données pour 'Left'"));
        QCOMPARE(storeErrorOf([&] {
                     store.WriteFlag(QStringLiteral("MainForm"), QStringLiteral("Saved"), true);
                 }),
                 QStringLiteral("Echec à la définition des données pour 'Saved'"));
    }
    QCOMPARE(m_dir->fileContent(), before);
    QCOMPARE(store.ReadInt(QStringLiteral("MainForm"), QStringLiteral("Left"), 0), 5);
    // The default -1 is neither of the values a flag is written as, so it proves that Saved is
    // absent and not stored as 0 or 1.
    QCOMPARE(store.ReadInt(QStringLiteral("MainForm"), QStringLiteral("Saved"), -1), -1);

    // Once the disk takes writes again, the refused values do not come back.
    m_dir->makeWritable();
    // A write to an unrelated key makes QSettings put out everything it holds, so a refused value
    // still pending in memory would reach the file here.
    store.WriteInt(QStringLiteral("parms"), QStringLiteral("BeaconAComPort"), 3);
    const QByteArray after = m_dir->fileContent();
    QVERIFY(after.contains("\nLeft=5\n"));
    QVERIFY(after.contains("\nBeaconAComPort=3\n"));
    QVERIFY(!after.contains("Saved"));
}

// Each value must come back unchanged through a plain QSettings. Several rows hold characters with
// a meaning in the file format: a comma separates list items, a semicolon starts a comment, a
// quote delimits, and outer blanks are dropped unless the value is quoted.
void TestSettingsStore::writesTextValues_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("pseudo-terminal") << "/dev/pts/3";
    QTest::newRow("long device link")
        << "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    QTest::newRow("port name") << "COM3";
    QTest::newRow("comma") << "/dev/odd,name";
    QTest::newRow("blanks around") << " /dev/ttyUSB0 ";
    QTest::newRow("accents and equals") << "/dev/périph=1";
    QTest::newRow("semicolon and quote") << "/dev/a;b\"c";
    QTest::newRow("empty") << "";
}

void TestSettingsStore::writesTextValues()
{
    QFETCH(QString, value);
    {
        TRzRegIniFile store;
        store.WriteString(QStringLiteral("ports"), QStringLiteral("COM3"), value);
    }
    // Another program reading the file gets the same text back.
    QCOMPARE(rawText(QStringLiteral("ports/COM3")), value);
    // Nothing but this key was written, so its section must open the file.
    QVERIFY(m_dir->fileContent().startsWith("[ports]\nCOM3="));
}

void TestSettingsStore::deletesKeys()
{
    m_dir->writeFile(
        "[parms]\nBeaconAComPort=3\n\n[ports]\nCOM3=/dev/ttyUSB0\nCOM4=/dev/ttyUSB1\n");
    TRzRegIniFile store;
    store.DeleteKey(QStringLiteral("ports"), QStringLiteral("COM3"));
    // The whole file is compared, so the neighbouring key, the other section and the layout are
    // held fixed as well, not just the absence of COM3.
    QCOMPARE(m_dir->fileContent(),
             QByteArray("[parms]\nBeaconAComPort=3\n\n[ports]\nCOM4=/dev/ttyUSB1\n"));
    // A key that is not there is no error and changes nothing.
    store.DeleteKey(QStringLiteral("ports"), QStringLiteral("COM3"));
    store.DeleteKey(QStringLiteral("nowhere"), QStringLiteral("COM3"));
    QCOMPARE(m_dir->fileContent(),
             QByteArray("[parms]\nBeaconAComPort=3\n\n[ports]\nCOM4=/dev/ttyUSB1\n"));
    // The last key takes its section with it.
    store.DeleteKey(QStringLiteral("ports"), QStringLiteral("COM4"));
    QCOMPARE(m_dir->fileContent(), QByteArray("[parms]\nBeaconAComPort=3\n"));
}

// Deleting and writing meet the same obstacle and must behave alike. Only the message tells which
// of the two was refused.
void TestSettingsStore::refusedDeletionKeepsTheKey_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("message");

    QTest::newRow("deleted") << true
                             << QStringLiteral("Echec à la suppression des données pour 'COM3'");
    QTest::newRow("written") << false
                             << QStringLiteral("Echec à la définition des données pour 'COM3'");
}

void TestSettingsStore::refusedDeletionKeepsTheKey()
{
    QFETCH(bool, deleting);
    QFETCH(QString, message);

    m_dir->writeFile("[ports]\nCOM3=/dev/ttyUSB0\n");
    const QByteArray before = m_dir->fileContent();
    TRzRegIniFile store;
    // Loads the file into the store before the folder disappears. The device path is no number, so
    // the default -1 is the right answer.
    QCOMPARE(store.ReadInt(QStringLiteral("ports"), QStringLiteral("COM3"), -1), -1);

    // A regular file where the folder must be: refused even to root (ENOTDIR).
    const QString folder = QFileInfo(m_dir->filePath()).absolutePath();
    // Renaming keeps the settings file itself, with its content and date, so it can be put back
    // exactly as it was after the refusal.
    QVERIFY(QDir(m_dir->path()).rename(QStringLiteral("QV"), QStringLiteral("QV.kept")));
    {
        // Opening for writing creates the blocking file under the folder's name, and leaving the
        // block closes it.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QCOMPARE(storeErrorOf([&] {
                 if (deleting)
                     store.DeleteKey(QStringLiteral("ports"), QStringLiteral("COM3"));
                 else
                     store.WriteString(QStringLiteral("ports"), QStringLiteral("COM3"),
                                       QStringLiteral("/dev/pts/9"));
             }),
             message);
    // The blocking file has to go first, because the rename in the next line does not replace an
    // existing target.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir(m_dir->path()).rename(QStringLiteral("QV.kept"), QStringLiteral("QV")));
    QCOMPARE(m_dir->fileContent(), before);

    // The refused change does not go out with the next write that does.
    store.WriteInt(QStringLiteral("parms"), QStringLiteral("BeaconAComPort"), 3);
    // Writing the other key puts out the store's whole content. A deletion still pending would
    // give an empty text here, a pending write /dev/pts/9.
    QCOMPARE(rawText(QStringLiteral("ports/COM3")), QStringLiteral("/dev/ttyUSB0"));
}

void TestSettingsStore::storedCalibration_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("readable");

    // The poses are passed as text and set in unquoted, so a row can hold things no number type
    // could, such as "abc" or "1,500". The point count and residual are fixed because the test
    // compares them for the readable rows.
    const auto poses = [](const char *ax, const char *ay, const char *aOffset, const char *bx,
                          const char *by, const char *bOffset) {
        return QByteArray("[Etalonnage]\nPoints=5\nResidual=0.09\n") + "BeaconAX=" + ax +
               "\nBeaconAY=" + ay + "\nBeaconAOffset=" + aOffset + "\nBeaconBX=" + bx +
               "\nBeaconBY=" + by + "\nBeaconBOffset=" + bOffset + "\n";
    };
    QTest::newRow("displaced and turned") << poses("-40", "-40", "2", "3040", "-40", "-3") << true;
    // The limits themselves are allowed: positions from -10000 to 110000 mm, which is 10 m on
    // either side of a table of up to 100000 mm, and offsets up to 50 steps either way. The
    // refused rows step just past them, for instance with -10000.5 or 50.01.
    QTest::newRow("at every bound")
        << poses("-10000", "110000", "50", "110000", "-10000", "-50") << true;
    // One millimetre is the smallest distance still accepted between the two beacons.
    QTest::newRow("a millimetre apart") << poses("0", "0", "0", "1", "0", "0") << true;
    QTest::newRow("no number") << poses("abc", "0", "0", "3000", "0", "0") << false;
    // Written by hand with a thousands separator, or a French decimal comma.
    QTest::newRow("a thousands separator") << poses("1,500", "0", "0", "3000", "0", "0") << false;
    QTest::newRow("infinite") << poses("0", "0", "0", "inf", "0", "0") << false;
    // This is a finite number, unlike the row before, so it is the position range that has to
    // refuse it.
    QTest::newRow("the largest double") << poses("1e308", "0", "0", "3000", "0", "0") << false;
    QTest::newRow("A beyond 10 m before the table")
        << poses("-10000.5", "0", "0", "3000", "0", "0") << false;
    QTest::newRow("A beyond 10 m past the largest table")
        << poses("0", "110001", "0", "3000", "0", "0") << false;
    QTest::newRow("B beyond 10 m past the largest table")
        << poses("0", "0", "0", "110000.5", "0", "0") << false;
    QTest::newRow("B beyond 10 m behind the table")
        << poses("0", "0", "0", "3000", "-1e5", "0") << false;
    QTest::newRow("A turned by more than 50 steps")
        << poses("0", "0", "50.01", "3000", "0", "0") << false;
    QTest::newRow("B turned by more than 50 steps")
        << poses("0", "0", "0", "3000", "0", "-400") << false;
    QTest::newRow("both at one point") << poses("1500", "0", "0", "1500", "0", "0") << false;
    // The beacons differ by 0.6 mm on both axes, so they are about 0.85 mm apart (the root of
    // 0.72), which is below the limit. A check adding the two differences would get 1.2 and
    // wrongly accept them.
    QTest::newRow("under a millimetre apart")
        << poses("1500", "0", "0", "1500.6", "0.6", "0") << false;
}

void TestSettingsStore::storedCalibration()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, readable);

    m_dir->writeFile(stored);
    TRzRegIniFile store;
    // The setting works on the store it is given, so the store is declared first and outlives it.
    TCalibrationSetting setting(store);
    if (readable) {
        const std::optional<TCalibration> calibration = setting.calibration();
        QVERIFY(calibration);
        QCOMPARE(calibration->pointCount, 5);
        QCOMPARE(calibration->residualSteps, 0.09);
        // The expected numbers are read from the same file by an independent QSettings, which
        // spares the data table further columns. One field of each beacon is compared.
        QSettings raw(m_dir->filePath(), QSettings::IniFormat);
        QCOMPARE(calibration->poses.a.xMm, raw.value("Etalonnage/BeaconAX").toDouble());
        QCOMPARE(calibration->poses.b.offsetSteps,
                 raw.value("Etalonnage/BeaconBOffset").toDouble());
        return;
    }
    // Reported once, then held as no calibration: the nominal poses stand.
    QCOMPARE(storeErrorOf([&] { setting.calibration(); }),
             QStringLiteral("L'étalonnage enregistré est illisible : les balises reprennent leur "
                            "place nominale."));
    // The second call must neither throw nor return a calibration. The inner QVERIFY leaves only
    // the lambda when it fails, but QtTest still records the failure.
    QCOMPARE(storeErrorOf([&] { QVERIFY(!setting.calibration()); }), QStringLiteral("(no error)"));
    // What the store holds is left for the operator to see.
    QCOMPARE(m_dir->fileContent(), stored);
}

// ---------------------------------------------------------------------------

class TestFormState : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir = std::make_unique<SettingsDir>(); }
    void cleanup() { m_dir.reset(); }

    void restoresPlacement_data();
    void restoresPlacement();
    void savedFileContent();
    void roundTrip_data();
    void roundTrip();
    void restoreStopsAtError();
    void refusedSaveStopsAndKeepsFile();

private:
    std::unique_ptr<SettingsDir> m_dir;
};

namespace {

// The main window's layout default: client 652 x 671 with its frame at (424, 193).
std::unique_ptr<QWidget> layoutDefaultWindow()
{
    // For a top-level widget, resize sets the client area without the frame, while move places the
    // corner of the frame. That is why the tests compare size() with the first and frameGeometry()
    // with the second.
    auto window = std::make_unique<QWidget>();
    window->resize(652, 671);
    window->move(424, 193);
    return window;
}

// The window system adds the frame and settles the position only once the window is on screen, so
// frame geometry is worth comparing only after this wait. The window system may still adjust
// things later, which is why callers poll with QTRY_COMPARE.
void showAndWait(QWidget &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

} // namespace

void TestFormState::restoresPlacement_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QPoint>("frameTopLeft");
    QTest::addColumn<QSize>("outerSize");  // when the store gives it
    QTest::addColumn<QSize>("clientSize"); // when the window keeps its own

    // An invalid QSize marks a size the row does not check. The rows give either the outer or the
    // client size, according to where the size comes from.
    QTest::newRow("first start") << QByteArray() << false << QPoint(424, 193) << QSize()
                                 << QSize(652, 671);
    // Right and Bottom lie just outside the window, so the size is a plain difference: 530 - 30 =
    // 500 and 440 - 40 = 400, with the frame included.
    QTest::newRow("stored rectangle")
        << QByteArray("[MainForm]\nSaved=1\nLeft=30\nTop=40\nRight=530\nBottom=440\n") << true
        << QPoint(30, 40) << QSize(500, 400) << QSize();
    // Only the corner is corrected, to the origin. The size still follows from the stored edges:
    // 5500 - 5000 = 500 and -4600 + 5000 = 400.
    QTest::newRow("top-left on no screen")
        << QByteArray("[MainForm]\nSaved=1\nLeft=5000\nTop=-5000\nRight=5500\nBottom=-4600\n")
        << true << QPoint(0, 0) << QSize(500, 400) << QSize();
    // The unreadable flag makes CheckSaved answer false, yet the rectangle is applied all the
    // same: RestoreState does not depend on Saved.
    QTest::newRow("letters in Saved")
        << QByteArray("[MainForm]\nSaved=oui\nLeft=30\nTop=40\nRight=530\nBottom=440\n") << false
        << QPoint(30, 40) << QSize(500, 400) << QSize();
    // Without Right and Bottom the window keeps its own client size and only moves.
    QTest::newRow("corner only, own size") << QByteArray("[MainForm]\nLeft=30\nTop=40\n") << false
                                           << QPoint(30, 40) << QSize() << QSize(652, 671);
    // Left falls back to the window's own 424 while Right is taken from the file, so the width
    // becomes 900 - 424 = 476.
    QTest::newRow("letters in Left")
        << QByteArray("[MainForm]\nLeft=abc\nTop=40\nRight=900\nBottom=440\n") << false
        << QPoint(424, 40) << QSize(476, 400) << QSize();
}

void TestFormState::restoresPlacement()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, saved);
    QFETCH(QPoint, frameTopLeft);
    QFETCH(QSize, outerSize);
    QFETCH(QSize, clientSize);

    if (!file.isEmpty())
        m_dir->writeFile(file);
    TRzRegIniFile store;
    TRzFormState formState(store);
    QCOMPARE(formState.CheckSaved(), saved);

    auto window = layoutDefaultWindow();
    // Restored before the window is shown, so it comes up in place. The frame is not known yet at
    // this moment, although the stored size includes it, hence the wait for the outer size below.
    formState.RestoreState(window.get());
    showAndWait(*window);
    QTRY_COMPARE(window->frameGeometry().topLeft(), frameTopLeft);
    // A default-constructed QSize is -1 by -1 and thus invalid, which skips the check for rows
    // without an expected size.
    if (outerSize.isValid())
        QTRY_COMPARE(window->frameGeometry().size(), outerSize);
    if (clientSize.isValid())
        QCOMPARE(window->size(), clientSize);
    QVERIFY(!window->isMaximized());
}

void TestFormState::savedFileContent()
{
    TRzRegIniFile store;
    TRzFormState formState(store);
    auto window = layoutDefaultWindow();
    formState.RestoreState(window.get());
    showAndWait(*window);
    window->move(100, 120);
    window->resize(500, 400);
    QTRY_COMPARE(window->frameGeometry().topLeft(), QPoint(100, 120));
    QTRY_COMPARE(window->size(), QSize(500, 400));
    // Taken once the move and resize have settled and before saving, so it is the frame SaveState
    // should see.
    const QRect frame = window->frameGeometry();

    formState.SaveState(window.get());

    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                  QStringLiteral("Orvela"));
    raw.beginGroup(QStringLiteral("MainForm"));
    QStringList keys = raw.childKeys();
    keys.sort();
    // Comparing the full sorted list also catches a key too many, not just a missing one.
    QCOMPARE(keys, QStringList({"Bottom", "Left", "Maximized", "Right", "Saved", "Top"}));
    QCOMPARE(raw.value("Maximized").toString(), QStringLiteral("0"));
    QCOMPARE(raw.value("Saved").toString(), QStringLiteral("1"));
    QCOMPARE(raw.value("Left").toString(), QStringLiteral("100"));
    QCOMPARE(raw.value("Top").toString(), QStringLiteral("120"));
    // Right and bottom just outside the frame.
    QCOMPARE(raw.value("Right").toString(), QString::number(frame.right() + 1));
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. With the top at 120
    // and a height of 400 it is 519, and 520 is stored.
    QCOMPARE(raw.value("Bottom").toString(), QString::number(frame.bottom() + 1));
    // The client area is 500 wide and the frame can only add to it. This confirms that the saved
    // rectangle is the outer one.
    QVERIFY(frame.width() >= 500);
}

void TestFormState::roundTrip_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

// Closing and opening again, twice, gives the window back where it was, at
// its size, maximised or not, without creeping by the frame.
void TestFormState::roundTrip()
{
    QFETCH(bool, maximised);

    // The frame of the window before it was maximised. Later saves and restores are all measured
    // against it.
    QRect normalFrame;
    {
        TRzRegIniFile store;
        TRzFormState formState(store);
        auto window = layoutDefaultWindow();
        formState.RestoreState(window.get());
        showAndWait(*window);
        window->move(150, 160);
        window->resize(500, 400);
        QTRY_COMPARE(window->size(), QSize(500, 400));
        QTRY_COMPARE(window->frameGeometry().topLeft(), QPoint(150, 160));
        normalFrame = window->frameGeometry();
        if (maximised) {
            window->showMaximized();
            QTRY_VERIFY(window->isMaximized());
            // The maximised state can be reported before the geometry has followed, so the test
            // waits for both. Otherwise SaveState might see the old rectangle and pass without
            // having to tell the normal from the maximised one.
            QTRY_VERIFY(window->frameGeometry() != normalFrame);
        }
        formState.SaveState(window.get());
    }
    QCOMPARE(rawText("MainForm/Maximized"), maximised ? QStringLiteral("1") : QStringLiteral("0"));

    // The first round restores what the live window saved, the second what a restored window
    // saved. An error of one frame width in either step would add up and show.
    for (int run = 0; run < 2; ++run) {
        TRzRegIniFile store;
        TRzFormState formState(store);
        QVERIFY(formState.CheckSaved());
        auto window = layoutDefaultWindow();
        formState.RestoreState(window.get());
        showAndWait(*window);
        // The normal rectangle cannot be seen while the window is maximised, so that case is
        // checked further down, after showNormal.
        QCOMPARE(window->isMaximized(), maximised);
        if (!maximised) {
            QTRY_COMPARE(window->frameGeometry(), normalFrame);
            QCOMPARE(window->size(), QSize(500, 400));
        }
        // Closed again as it came up: still maximised, the normal rectangle
        // never seen on screen.
        const QByteArray before = m_dir->fileContent();
        formState.SaveState(window.get());
        // Saving a maximised window must store its normal rectangle, not the screen-filling one,
        // or the next start would have no size to go back to.
        QCOMPARE(rawText("MainForm/Left"), QString::number(normalFrame.left()));
        QCOMPARE(rawText("MainForm/Top"), QString::number(normalFrame.top()));
        QCOMPARE(rawText("MainForm/Right"), QString::number(normalFrame.right() + 1));
        QCOMPARE(rawText("MainForm/Bottom"), QString::number(normalFrame.bottom() + 1));
        if (maximised) {
            // Leaving the maximised state has to bring up the restored rectangle at its exact
            // place, although this window has never been shown in it.
            window->showNormal();
            QTRY_VERIFY(!window->isMaximized());
            QTRY_COMPARE(window->frameGeometry(), normalFrame);
            QCOMPARE(window->size(), QSize(500, 400));
        }
    }
}

void TestFormState::restoreStopsAtError()
{
    // Top holds eight raw bytes, which the store reports as an error. Left before it and the keys
    // after it are readable, so a window moved or maximised in part would show.
    m_dir->writeFile("[MainForm]\nLeft=10\nTop=@ByteArray(abcdefgh)\nRight=300\nBottom=300\n"
                     "Maximized=1\n");
    TRzRegIniFile store;
    TRzFormState formState(store);
    auto window = layoutDefaultWindow();
    QCOMPARE(storeErrorOf([&] { formState.RestoreState(window.get()); }),
             QStringLiteral("Echec à l'obtention des données pour 'Top'"));
    showAndWait(*window);
    // Left=10 was readable and still must not be applied: RestoreState changes the window only
    // when its reads have succeeded, so the layout default stays whole.
    QTRY_COMPARE(window->frameGeometry().topLeft(), QPoint(424, 193));
    QCOMPARE(window->size(), QSize(652, 671));
    QVERIFY(!window->isMaximized());
}

void TestFormState::refusedSaveStopsAndKeepsFile()
{
    m_dir->writeFile("[MainForm]\nMaximized=0\nLeft=30\nTop=40\nRight=530\nBottom=440\nSaved=1\n");
    const QByteArray before = m_dir->fileContent();
    TRzRegIniFile store;
    TRzFormState formState(store);
    QVERIFY(formState.CheckSaved());
    auto window = layoutDefaultWindow();
    formState.RestoreState(window.get());
    showAndWait(*window);
    // The window is moved and maximised so that its state differs from the file in Maximized and
    // the rectangle. A save that got through even in part would then change the file.
    window->move(200, 210);
    QTRY_COMPARE(window->frameGeometry().topLeft(), QPoint(200, 210));
    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());

    // Access is withdrawn only after CheckSaved and RestoreState have used the file, so that the
    // save is the step that meets the refusal.
    m_dir->makeReadOnly();
    {
        FsUidGuard unprivileged;
        // The first write fails and is the one reported: the others are not tried.
        QCOMPARE(storeErrorOf([&] { formState.SaveState(window.get()); }),
                 QStringLiteral("Echec à la définition des données pour 'Maximized'"));
    }
    QCOMPARE(m_dir->fileContent(), before);
    // The window is maximised at this point, so a 0 here proves the refused value did not linger
    // in what QSettings holds in memory either.
    QCOMPARE(rawText("MainForm/Maximized"), QStringLiteral("0"));
    QCOMPARE(rawText("MainForm/Left"), QStringLiteral("30"));
}

// Runs both test classes in one process, one after the other, since they share the process-wide
// QSettings path.
int main(int argc, char **argv)
{
    // Comes before QApplication so that no QSettings used by Qt itself can pick up the user's real
    // configuration directory first.
    SettingsDir::isolateProcess();
    QApplication app(argc, argv);
    int failures = 0;
    {
        // The block destroys the test object, and any window or directory it still holds, while
        // the QApplication exists.
        TestSettingsStore store;
        failures += QTest::qExec(&store, argc, argv);
    }
    {
        TestFormState formState;
        failures += QTest::qExec(&formState, argc, argv);
    }
    // qExec returns the number of failed tests. The sum is reduced to 0 or 1 because an exit
    // status keeps only eight bits, so 256 failures would otherwise read as success.
    return failures == 0 ? 0 : 1;
}

#include "tst_settings.moc"
