// SPDX-License-Identifier: MIT
#include "base/errors.h"
#include "base/inouterror.h"
#include "console/qvConsole.h"
#include "console/qvFormat.h"
#include "console/qvLinePrefix.h"
#include "console/qvWindows1252.h"
#include "support/badpaths.h"
#include "support/fsuid.h"
#include "support/openfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cerrno>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// The exception `body` raised, if it raised one of type E.
template <typename E, typename Body>
std::optional<E> raised(Body &&body)
{
    // Only E and types derived from it are caught; another exception passes through and fails the
    // test instead of counting as "nothing raised". The caught object dies with the handler, so a
    // copy is handed back.
    try {
        body();
    } catch (const E &e) {
        return e;
    }
    return std::nullopt;
}

QByteArray fileBytes(const QString &path)
{
    // Opens the file a second time, apart from the console's own handle, so it sees only bytes
    // that have already left the console. The marker text keeps an unreadable file from passing
    // for an empty one.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// True when this process still holds a descriptor on `path`.
bool processHolds(const QString &path)
{
    // The links under /proc lead to resolved paths, so the path is resolved the same way before
    // comparing. The file has to exist: canonicalFilePath() is empty for a missing one.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Each open descriptor shows up here as a symbolic link. The System filter also lets in links
    // to things that are not ordinary files, such as sockets and pipes.
    const QStringList entries =
        fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString &fd : entries) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            return true;
    }
    return false;
}

QStringList numberedLines(int from, int to)
{
    // Both ends are included: (2, 1001) gives 1000 lines, and a `from` above `to` gives an empty
    // list.
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines;
}

// The text control's operations that the console hides with its own.
enum class Replacement { Clear, SetText };

} // namespace

// Qt Test carries column values in QVariant, which needs these types registered. The macro
// specialises a Qt template, so it stands outside the namespace above.
Q_DECLARE_METATYPE(TPrefixType)
Q_DECLARE_METATYPE(Replacement)

class TestConsole : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test, and again before each data row, so no row sees files
    // left by another.
    void init();

    // Pure helpers
    void formatText_data();
    // Qt Test calls this once per row of the slot with the same name plus "_data", so both have to
    // be renamed together.
    void formatText();
    void formatTextRejects_data();
    void formatTextRejects();
    void linePrefix_data();
    void linePrefix();
    void timePrefixWithoutZone_data();
    void timePrefixWithoutZone();
    void windows1252_data();
    void windows1252();
    void inOutError_data();
    void inOutError();

    // The view
    void constructionSettings();
    void viewKeepsNewestLines_data();
    void viewKeepsNewestLines();
    void loweringMaxLinesDropsOldestAtOnce();
    void negativeMaxLinesRefused();
    void documentCatchesUpFromEventLoop();
    void prefixes_data();
    void prefixes();
    void prefixChangeAffectsLaterLinesOnly();
    void inheritedClearAndSetPlainText_data();
    void inheritedClearAndSetPlainText();

    // Recording
    void recordingOnOffOnTruncatesOnce();
    void recordingWithoutPathRefused();
    void recordingSameValueDoesNothing();
    void maxLinesZeroStillRecords();
    void recordingFileRefused_data();
    void recordingFileRefused();
    void fullDiskAfterLineIsInView();
    void destructionClosesFileWithEveryLine();
    void lateFailureAtDestructionIsLogged();

private:
    // Owns the current test's directory; replacing or destroying the pointer removes the directory
    // and its contents from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

// A failed check here makes Qt Test skip the test about to run. The directory is opened to other
// users because recordingFileRefused() works in it under FsUidGuard, without root's rights.
void TestConsole::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(openToEveryUser(m_dir->path()));
}

// The rows fix three rules: hexadecimal comes out in upper case whichever case the directive has,
// precision pads numbers with zeros but cuts strings, and surplus arguments do no harm.
void TestConsole::formatText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain text") << "*** timeout***" << QVariantList{} << "*** timeout***";
    QTest::newRow("two strings") << "[Tx%s] %s" << QVariantList{"A", "UUUUU"} << "[TxA] UUUUU";
    QTest::newRow("byte padded") << "[RxA] %.2x" << QVariantList{5} << "[RxA] 05";
    QTest::newRow("byte upper case") << "[RxB] %.2x" << QVariantList{0xAB} << "[RxB] AB";
    // A uchar in a QVariant has a type of its own, not int, and still has to be accepted as an
    // integer.
    QTest::newRow("end marker as uchar")
        << "%.2x" << QVariantList{QVariant::fromValue(uchar(0xFF))} << "FF";
    QTest::newRow("zero") << "%.2x" << QVariantList{0} << "00";
    // 0x1F4 needs three digits; a precision of 2 adds zeros to shorter numbers but never cuts
    // longer ones.
    QTest::newRow("precision is a minimum") << "%.2x" << QVariantList{0x1F4} << "1F4";
    // A negative number prints as two's complement in the size of its argument: eight digits for
    // an int, sixteen for a qlonglong in the next row.
    QTest::newRow("negative 32-bit") << "%x" << QVariantList{-1} << "FFFFFFFF";
    QTest::newRow("negative 64-bit") << "%x" << QVariantList{qlonglong(-2)} << "FFFFFFFFFFFFFFFE";
    QTest::newRow("upper-case directive") << "%.4X" << QVariantList{0xbe} << "00BE";
    QTest::newRow("decimal") << "%d/%.3d" << QVariantList{-7, 7} << "-7/007";
    QTest::newRow("percent") << "100%% %s" << QVariantList{"ok"} << "100% ok";
    // Width pads with spaces, on the left by default and on the right after a minus sign.
    QTest::newRow("widths") << "[%4s|%-4s]" << QVariantList{"ab", "cd"} << "[  ab|cd  ]";
    QTest::newRow("string precision cuts") << "%.3s" << QVariantList{"abcdef"} << "abc";
    QTest::newRow("accents kept") << "%s" << QVariantList{"Accès"} << "Accès";
    QTest::newRow("extra arguments ignored") << "%s" << QVariantList{"a", "b"} << "a";
}

void TestConsole::formatText()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    // The leading :: picks the function under test; without it the name would mean this slot.
    QCOMPARE(::formatText(format, args), expected);
}

void TestConsole::formatTextRejects_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");

    // The first %s uses up "A" and the second finds nothing. Too few arguments is an error, while
    // too many is accepted in formatText_data().
    QTest::newRow("missing argument") << "[Tx%s] %s" << QVariantList{"A"};
    QTest::newRow("integer for a string") << "%s" << QVariantList{42};
    // Types are not converted: "FF" is refused for %x although it reads as a hexadecimal number,
    // just as 42 is refused for %s.
    QTest::newRow("string for an integer") << "%.2x" << QVariantList{"FF"};
    QTest::newRow("unknown directive") << "%q" << QVariantList{1};
    QTest::newRow("lone percent at the end") << "50%" << QVariantList{};
}

void TestConsole::formatTextRejects()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    const auto error = raised<EAppError>([&] { ::formatText(format, args); });
    // Has to come before the dereference below: QVERIFY leaves the function when the optional is
    // empty.
    QVERIFY(error);
    // The message quotes the whole format, not just the directive that failed. A single arg() call
    // does not scan the inserted text again, so percent signs in the format stay as they are.
    QCOMPARE(error->message(),
             QStringLiteral("Format '%1' incorrect ou incompatible avec l'argument").arg(format));
}

void TestConsole::linePrefix_data()
{
    QTest::addColumn<TPrefixType>("kind");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    // Date, time, zone and locale are all fixed, so the expected texts do not depend on the
    // machine's settings.
    const QTimeZone paris("Europe/Paris");
    const QDate day(2024, 3, 7);
    const QDateTime afternoon(day, QTime(14, 5, 9), paris);
    // The 500 ms are deliberate: the midnight rows show that a time counts as midnight by its
    // hour, minute and second alone.
    const QDateTime midnight(day, QTime(0, 0, 0, 500), paris);
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale american(QLocale::English, QLocale::UnitedStates);

    QTest::newRow("none") << ptNone << afternoon << french << "";
    QTest::newRow("time") << ptTime << afternoon << french << "14:05:09 : ";
    QTest::newRow("time, 12-hour locale") << ptTime << afternoon << american << "2:05:09 PM : ";
    // Only the date-and-time kind drops the time at midnight; the time kind still prints its
    // zeros.
    QTest::newRow("time at midnight") << ptTime << midnight << french << "00:00:00 : ";
    QTest::newRow("date and time") << ptDateTime << afternoon << french << "07/03/2024 14:05:09 : ";
    QTest::newRow("date and time, other locale")
        << ptDateTime << afternoon << american << "3/7/24 2:05:09 PM : ";
    QTest::newRow("date alone at midnight") << ptDateTime << midnight << french << "07/03/2024 : ";
    // A single second is enough to bring the time back after the date, so the rule covers 00:00:00
    // and not the whole first minute.
    QTest::newRow("one second past midnight") << ptDateTime << QDateTime(day, QTime(0, 0, 1), paris)
                                              << french << "07/03/2024 00:00:01 : ";
}

// Each row gives the locale's long time format once its zone is removed, then the full prefix
// built for 14:05:09. Removing the zone must also take the spaces, brackets or comma around it,
// and leave the rest of the format intact.
void TestConsole::timePrefixWithoutZone_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("prefix");

    // Zone last, first, in parentheses, after a quoted text, after the hour
    // words of a locale.
    QTest::newRow("fr_FR") << QLocale(QStringLiteral("fr_FR")) << "HH:mm:ss"
                           << "14:05:09 : ";
    QTest::newRow("en_US") << QLocale(QStringLiteral("en_US")) << "h:mm:ss AP"
                           << "2:05:09 PM : ";
    QTest::newRow("zh_CN") << QLocale(QStringLiteral("zh_CN")) << "HH:mm:ss"
                           << "14:05:09 : ";
    QTest::newRow("es_ES") << QLocale(QStringLiteral("es_ES")) << "H:mm:ss"
                           << "14:05:09 : ";
    // The quoted letter is literal text and its full stop belongs to the locale, so both survive;
    // the quotes themselves vanish once the time is formatted.
    QTest::newRow("bg_BG") << QLocale(QStringLiteral("bg_BG")) << "H:mm:ss 'ч'."
                           << "14:05:09 ч. : ";
    QTest::newRow("ja_JP") << QLocale(QStringLiteral("ja_JP")) << "H時mm分ss秒"
                           << "14時05分09秒 : ";
    // A comma sets the zone off.
    QTest::newRow("sq_AL") << QLocale(QStringLiteral("sq_AL")) << "h:mm:ss AP"
                           << "2:05:09 E PASDITES : ";
    QTest::newRow("be_BY") << QLocale(QStringLiteral("be_BY")) << "HH:mm:ss"
                           << "14:05:09 : ";
    // Square brackets around the zone; zh_TW's day period "B" is no letter
    // of Qt's formats.
    QTest::newRow("yue_HK") << QLocale(QStringLiteral("yue_HK")) << "APh:mm:ss"
                            << "下午2:05:09 : ";
    QTest::newRow("zh_TW") << QLocale(QStringLiteral("zh_TW")) << "APh:mm:ss"
                           << "下午2:05:09 : ";
}

void TestConsole::timePrefixWithoutZone()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, format);
    QFETCH(QString, prefix);
    // The format is compared before the prefix, so a failure tells whether the zone removal or the
    // later formatting went wrong.
    QCOMPARE(longTimeFormatWithoutZone(locale), format);
    const QDateTime afternoon(QDate(2024, 3, 7), QTime(14, 5, 9),
                              QTimeZone(QByteArrayLiteral("Europe/Paris")));
    QCOMPARE(::linePrefix(ptTime, afternoon, locale), prefix);
}

void TestConsole::linePrefix()
{
    QFETCH(TPrefixType, kind);
    QFETCH(QDateTime, now);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(::linePrefix(kind, now, locale), expected);
}

// One byte comes out per character, and a question mark stands in for whatever the code page
// cannot hold.
void TestConsole::windows1252_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("ascii") << "[TxA] ?" << QByteArray("[TxA] ?");
    // Characters from U+00A0 to U+00FF keep their number as their byte: è is U+00E8 and becomes
    // E8.
    QTest::newRow("latin-1") << "Accès é ÿ" << QByteArray("Acc\xE8s \xE9 \xFF");
    // These characters lie far above U+00FF in Unicode but have bytes in the 0x80-0x9F range: € is
    // U+20AC and becomes 80.
    QTest::newRow("code page's own 0x80-0x9F")
        << QString::fromUtf16(u"€‚ŒŽ™ž") << QByteArray("\x80\x82\x8C\x8E\x99\x9E");
    QTest::newRow("C1 control has no place") << QString(QChar(0x81)) << QByteArray("?");
    QTest::newRow("outside the code page") << QString::fromUtf16(u"a中b") << QByteArray("a?b");
    QTest::newRow("one mark per character")
        << QString::fromUtf16(u"x\U0001F600y") << QByteArray("x?y");
}

void TestConsole::windows1252()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(toWindows1252(text), expected);
}

// Several errno values share one code and text, such as the limit on open files per process
// (EMFILE) and for the whole system (ENFILE). A value without a code of its own keeps its number,
// which then appears in the general message.
void TestConsole::inOutError_data()
{
    QTest::addColumn<int>("errnoValue");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("ENOENT") << ENOENT << 2 << "Fichier introuvable";
    QTest::newRow("ENOTDIR") << ENOTDIR << 3 << "Nom de fichier incorrect";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 3 << "Nom de fichier incorrect";
    QTest::newRow("EISDIR") << EISDIR << 3 << "Nom de fichier incorrect";
    QTest::newRow("EMFILE") << EMFILE << 4 << "Trop de fichiers ouverts";
    QTest::newRow("ENFILE") << ENFILE << 4 << "Trop de fichiers ouverts";
    QTest::newRow("EACCES") << EACCES << 5 << "Accès au fichier refusé";
    QTest::newRow("EROFS") << EROFS << 5 << "Accès au fichier refusé";
    QTest::newRow("ENOSPC") << ENOSPC << 101 << "Disque plein";
    QTest::newRow("EDQUOT") << EDQUOT << 101 << "Disque plein";
    // EIO's number is also the code of a refused access; the text must not follow.
    QTest::newRow("EIO") << EIO << EIO << QStringLiteral("Erreur E/S %1").arg(EIO);
    QTest::newRow("EFBIG") << EFBIG << EFBIG << QStringLiteral("Erreur E/S %1").arg(EFBIG);
}

void TestConsole::inOutError()
{
    QFETCH(int, errnoValue);
    QFETCH(int, code);
    QFETCH(QString, message);
    const EInOutError error = ::inOutError(errnoValue);
    QCOMPARE(error.code(), code);
    QCOMPARE(error.message(), message);
    // The code is also available without building an exception; both ways have to agree for each
    // errno value.
    QCOMPARE(inOutErrorCode(errnoValue), code);
}

void TestConsole::constructionSettings()
{
    // Being const, the console can be read here but not altered, which also holds lines() and the
    // getters to being const.
    const TqvConsole console;
    // QFont::family() gives the family asked for, so this passes even where the font is not
    // installed.
    QCOMPARE(console.font().family(), QStringLiteral("Liberation Mono"));
    QCOMPARE(console.lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(console.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(console.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(console.isReadOnly());
    QCOMPARE(console.MaxLines(), 1000);
    QCOMPARE(console.Prefix(), ptTime);
    QCOMPARE(console.Recording(), false);
    QCOMPARE(console.RecordToFile(), QString());
    QCOMPARE(console.lines(), QStringList());
}

// Each case runs twice, since lines reaching the document singly and lines arriving in a batch
// have to leave the same view.
void TestConsole::viewKeepsNewestLines_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("added");
    // Reading the view after each line brings every line into the document
    // alone; otherwise they arrive as one batch.
    QTest::addColumn<bool>("readAfterEach");
    QTest::addColumn<QStringList>("expected");

    for (const bool each : {false, true}) {
        const char *how = each ? "one by one" : "batch";
        QTest::addRow("1001 lines in 1000, %s", how)
            << 1000 << numberedLines(1, 1001) << each << numberedLines(2, 1001);
        QTest::addRow("exactly full, %s", how)
            << 3 << numberedLines(1, 3) << each << numberedLines(1, 3);
        // An empty string is a line like any other. A text document always has at least one block,
        // so its text alone cannot tell "no lines" from "one empty line"; these rows check that
        // lines() can.
        QTest::addRow("empty lines count, %s", how)
            << 3 << QStringList{"", "x", ""} << each << QStringList{"", "x", ""};
        QTest::addRow("only empty lines, %s", how)
            << 2 << QStringList{"", "", ""} << each << QStringList{"", ""};
        QTest::addRow("one empty line kept, %s", how)
            << 1 << QStringList{"x", ""} << each << QStringList{""};
        // With a limit of zero the result is an empty list, not a list holding one empty line.
        QTest::addRow("zero keeps nothing, %s", how)
            << 0 << QStringList{"a", "b"} << each << QStringList{};
    }
}

void TestConsole::viewKeepsNewestLines()
{
    QFETCH(int, maxLines);
    QFETCH(QStringList, added);
    QFETCH(bool, readAfterEach);
    QFETCH(QStringList, expected);

    TqvConsole console;
    console.setPrefix(ptNone);
    console.setMaxLines(maxLines);
    for (const QString &line : added) {
        console.AddLine(line);
        if (readAfterEach)
            console.lines();
    }
    QCOMPARE(console.lines(), expected);
    // Guards against a view left with repainting switched off after its lines have been added.
    QVERIFY(console.updatesEnabled());
}

// Lowering the limit trims straight away, without waiting for the next line; raising it again only
// makes room and restores nothing.
void TestConsole::loweringMaxLinesDropsOldestAtOnce()
{
    TqvConsole console;
    console.setPrefix(ptNone);
    for (const QString &line : numberedLines(1, 500))
        console.AddLine(line);

    // None of the 500 lines has been read yet, so the cut has to take waiting lines into account:
    // 490 go and 491 to 500 remain.
    console.setMaxLines(10);
    QCOMPARE(console.lines(), numberedLines(491, 500));
    QVERIFY(console.updatesEnabled());

    console.setMaxLines(1000);
    QCOMPARE(console.lines(), numberedLines(491, 500));
    console.AddLine(QStringLiteral("line 501"));
    // Eleven lines now, past the former limit of 10, so the raised limit is in force.
    QCOMPARE(console.lines(), numberedLines(491, 501));
}

void TestConsole::negativeMaxLinesRefused()
{
    TqvConsole console;
    console.setPrefix(ptNone);
    console.setMaxLines(3);
    console.AddLine(QStringLiteral("a"));
    console.AddLine(QStringLiteral("b"));

    // A negative limit is ignored without an exception: the old value and the lines both stay.
    console.setMaxLines(-1);
    QCOMPARE(console.MaxLines(), 3);
    QCOMPARE(console.lines(), (QStringList{"a", "b"}));
    console.AddLine(QStringLiteral("c"));
    console.AddLine(QStringLiteral("d"));
    // The limit of 3 still works: the fourth line pushes out "a".
    QCOMPARE(console.lines(), (QStringList{"b", "c", "d"}));
}

void TestConsole::documentCatchesUpFromEventLoop()
{
    // Code that reads the text control itself, not lines(), sees every line
    // once the event loop has run, and a view at its end stays at its end.
    TqvConsole console;
    console.setPrefix(ptNone);
    console.setMaxLines(100);
    // Small enough that 100 lines cannot fit, which gives the vertical scroll bar a range to move
    // in.
    console.resize(300, 200);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    for (const QString &line : numberedLines(1, 150))
        console.AddLine(line);

    // toPlainText() reads the document as it stands, so the macro runs the event loop until the
    // text matches or its time is up. Of 150 lines, the limit of 100 leaves 51 to 150.
    QTRY_COMPARE(console.toPlainText(), numberedLines(51, 150).join(QLatin1Char('\n')));
    QScrollBar *bar = console.verticalScrollBar();
    // Without this check, an unused scroll bar at 0 of 0 would pass the comparison below.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestConsole::prefixes_data()
{
    QTest::addColumn<TPrefixType>("kind");
    QTest::addColumn<bool>("noPrefix");

    QTest::newRow("none") << ptNone << false;
    QTest::newRow("time") << ptTime << false;
    QTest::newRow("date and time") << ptDateTime << false;
    QTest::newRow("time, flag set") << ptTime << true;
    QTest::newRow("date and time, flag set") << ptDateTime << true;
}

// Checks that the prefix follows the kind chosen, that the noPrefix flag overrides it, and that
// the view and the recording get the same line.
void TestConsole::prefixes()
{
    QFETCH(TPrefixType, kind);
    QFETCH(bool, noPrefix);

    TqvConsole console;
    console.setPrefix(kind);
    console.setRecordToFile(path(QStringLiteral("rec.txt")));
    console.setRecording(true);
    const QString text = QStringLiteral("[TxA] ?");

    // The clock may tick during the call: the line carries one of the two.
    const QDateTime before = QDateTime::currentDateTime();
    console.AddLine(text, noPrefix);
    const QDateTime after = QDateTime::currentDateTime();

    // The expected prefixes use the default QLocale, so the test follows the language of the
    // machine it runs on.
    const QStringList allowed = noPrefix ? QStringList{text}
                                         : QStringList{::linePrefix(kind, before, QLocale()) + text,
                                                       ::linePrefix(kind, after, QLocale()) + text};
    // constFirst() below must not be called on an empty list, so the size is checked first.
    QCOMPARE(console.lines().size(), 1);
    const QString line = console.lines().constFirst();
    QVERIFY2(allowed.contains(line), qPrintable(line));
    // The file gets the very same prefix as the view.
    QCOMPARE(fileBytes(console.RecordToFile()), line.toLatin1() + "\r\n");
}

void TestConsole::prefixChangeAffectsLaterLinesOnly()
{
    TqvConsole console;
    console.setPrefix(ptNone);
    console.AddLine(QStringLiteral("first"));
    console.setPrefix(ptTime);
    console.AddLine(QStringLiteral("second"));

    const QStringList lines = console.lines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("first"));
    // The clock time is unknown, so only its shape is tested. " : second" has 9 characters; a
    // length above 15 leaves at least 7 before it, as in "2:05:09".
    QVERIFY2(lines[1].endsWith(QStringLiteral(" : second")) && lines[1].size() > 15,
             qPrintable(lines[1]));
}

// Replaced text is split at line breaks and then held to MaxLines, just like lines added one at a
// time.
void TestConsole::inheritedClearAndSetPlainText_data()
{
    QTest::addColumn<Replacement>("replacement");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLines");
    // A menu or a connection may reach the slot by its name.
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QStringList>("expected");

    for (const bool byName : {false, true}) {
        const char *how = byName ? "by name" : "called";
        QTest::addRow("clear, %s", how)
            << Replacement::Clear << QString() << 1000 << byName << QStringList{};
        QTest::addRow("two lines, %s", how)
            << Replacement::SetText << "a\nb" << 1000 << byName << QStringList{"a", "b"};
        // Three line breaks make four lines; the last break opens an empty one, which counts.
        QTest::addRow("empty lines count, %s", how)
            << Replacement::SetText << "a\n\nb\n"
            << 1000 << byName << QStringList{"a", "", "b", ""};
        // Empty text means no lines at all, unlike AddLine() with an empty string, which adds one.
        QTest::addRow("empty text, %s", how)
            << Replacement::SetText << "" << 1000 << byName << QStringList{};
        QTest::addRow("more lines than MaxLines, %s", how)
            << Replacement::SetText << "a\nb\nc\nd" << 3 << byName << QStringList{"b", "c", "d"};
        QTest::addRow("MaxLines zero, %s", how)
            << Replacement::SetText << "a\nb" << 0 << byName << QStringList{};
    }
}

// clear() and setPlainText() are not virtual in the text control. A call by name is looked up from
// the object's real class, so it reaches the console's versions only if they are known to the
// meta-object system.
void TestConsole::inheritedClearAndSetPlainText()
{
    QFETCH(Replacement, replacement);
    QFETCH(QString, text);
    QFETCH(int, maxLines);
    QFETCH(bool, byName);
    QFETCH(QStringList, expected);

    TqvConsole console;
    console.setPrefix(ptNone);
    console.setMaxLines(maxLines);
    console.AddLine(QStringLiteral("in view"));
    // Reading the lines moves "in view" into the document, so the replacement meets one line
    // already shown and two still waiting.
    console.lines();
    // Still queued for the document when the text is replaced.
    console.AddLine(QStringLiteral("queued 1"));
    console.AddLine(QStringLiteral("queued 2"));

    if (replacement == Replacement::Clear) {
        if (byName)
            QVERIFY(QMetaObject::invokeMethod(&console, "clear"));
        else
            console.clear();
    } else {
        if (byName)
            QVERIFY(QMetaObject::invokeMethod(&console, "setPlainText", Q_ARG(QString, text)));
        else
            console.setPlainText(text);
    }
    QCOMPARE(console.lines(), expected);
    // The queued batch has had its turn and brought nothing back.
    QCoreApplication::sendPostedEvents(&console);
    QCOMPARE(console.lines(), expected);
    // Compares the control's own text as well, so the document and the list from lines() cannot
    // drift apart.
    QCOMPARE(console.toPlainText(), expected.join(QLatin1Char('\n')));

    // The bookkeeping goes on from the new lines.
    QStringList after = expected;
    after.append(QStringLiteral("new"));
    // Works out the expected list by the same limit. With 3 and b, c, d, adding "new" leaves c, d,
    // new; with 0 the new line itself is removed too.
    while (after.size() > maxLines)
        after.removeFirst();
    console.AddLine(QStringLiteral("new"));
    QCOMPARE(console.lines(), after);
}

void TestConsole::recordingOnOffOnTruncatesOnce()
{
    const QString first = path(QStringLiteral("first.txt"));
    const QString second = path(QStringLiteral("second.txt"));
    {
        // The inner block closes the file, so the old bytes are really on disk before the console
        // opens it.
        QFile junk(first);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("junk left by an earlier run\r\n");
    }

    TqvConsole console;
    console.setPrefix(ptNone);
    console.setRecordToFile(first);
    console.setRecording(true);
    // The first switch-on empties the file at once, before any line is written.
    QCOMPARE(fileBytes(first), QByteArray());
    console.AddLine(QStringLiteral("one"));
    // Switching off pauses the recording but keeps the file open; "two" reaches the view only.
    console.setRecording(false);
    console.AddLine(QStringLiteral("two"));
    // Switching on again resumes the file already open, not the new path.
    console.setRecordToFile(second);
    console.setRecording(true);
    console.AddLine(QStringLiteral("three"));

    // "one" survives the second switch-on, so the file is emptied on opening and not each time
    // recording starts.
    QCOMPARE(fileBytes(first), QByteArray("one\r\nthree\r\n"));
    QVERIFY(!QFile::exists(second));
    QCOMPARE(console.lines(), (QStringList{"one", "two", "three"}));
}

void TestConsole::recordingWithoutPathRefused()
{
    TqvConsole console;
    const auto error = raised<EAppError>([&] { console.setRecording(true); });
    QVERIFY(error);
    QCOMPARE(error->message(), QStringLiteral("Console recording file undefined"));
    QCOMPARE(console.Recording(), false);
    // The refused attempt has created no file, not even under some default name.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), {});

    const QString file = path(QStringLiteral("rec.txt"));
    console.setRecordToFile(file);
    // The earlier refusal leaves the console usable: once a path is set, the same object can
    // record.
    console.setRecording(true);
    QCOMPARE(console.Recording(), true);
    QVERIFY(QFile::exists(file));
    QCOMPARE(fileBytes(file), QByteArray());
}

void TestConsole::recordingSameValueDoesNothing()
{
    const QString file = path(QStringLiteral("rec.txt"));
    TqvConsole console;
    console.setPrefix(ptNone);
    console.setRecordToFile(file);
    // Recording is off from the start, so this is no change and must not create the file.
    console.setRecording(false);
    QVERIFY(!QFile::exists(file));

    console.setRecording(true);
    console.AddLine(QStringLiteral("kept"));
    // Setting true a second time must not reopen the file, which would empty it and lose "kept".
    console.setRecording(true);
    console.AddLine(QStringLiteral("also kept"));
    // The console is alive and still recording here, so each line has to be written out at once
    // rather than held until closing.
    QCOMPARE(fileBytes(file), QByteArray("kept\r\nalso kept\r\n"));
}

// MaxLines limits the view alone. At zero it also removes the lines already shown, while the file
// still gets each line added during recording.
void TestConsole::maxLinesZeroStillRecords()
{
    const QString file = path(QStringLiteral("rec.txt"));
    TqvConsole console;
    console.setPrefix(ptNone);
    console.AddLine(QStringLiteral("before"));
    console.setMaxLines(0);
    QCOMPARE(console.lines(), QStringList());

    console.setRecordToFile(file);
    console.setRecording(true);
    console.AddLine(QStringLiteral("a"));
    console.AddLine(QStringLiteral("b"));
    QCOMPARE(console.lines(), QStringList());
    // Lets the event loop run, in case work still queued would put the lines into the document
    // after all.
    QTRY_COMPARE(console.toPlainText(), QString());
    QCOMPARE(fileBytes(file), QByteArray("a\r\nb\r\n"));
}

void TestConsole::recordingFileRefused_data()
{
    QTest::addColumn<BadPath>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("directory without write permission")
        << BadPath::LockedDirectory << 5 << "Accès au fichier refusé";
    QTest::newRow("missing directory") << BadPath::MissingDirectory << 2 << "Fichier introuvable";
    QTest::newRow("path of a directory") << BadPath::Directory << 3 << "Nom de fichier incorrect";
    QTest::newRow("file used as a directory")
        << BadPath::FileAsDirectory << 3 << "Nom de fichier incorrect";
}

void TestConsole::recordingFileRefused()
{
    QFETCH(BadPath, kind);
    QFETCH(int, code);
    QFETCH(QString, message);

    const QString target = makeBadPath(kind, m_dir->path(), QStringLiteral("rec.txt"));
    // An empty result means the bad path could not be set up, and the checks below would then
    // prove nothing.
    QVERIFY(!target.isEmpty());

    TqvConsole console;
    console.setRecordToFile(target);
    // Declared outside the block so that the guard has ended, and the usual file rights are back,
    // before the results are checked.
    std::optional<EInOutError> error;
    {
        // Root would create the file whatever the directory's mode.
        const FsUidGuard notRoot;
        error = raised<EInOutError>([&] { console.setRecording(true); });
    }
    QVERIFY(error);
    QCOMPARE(error->code(), code);
    QCOMPARE(error->message(), message);
    QCOMPARE(console.Recording(), false);
    // Tests isFile() rather than existence, because in one row the target is a directory that
    // rightly exists.
    QVERIFY(!QFileInfo(target).isFile());
}

void TestConsole::fullDiskAfterLineIsInView()
{
    const QString file = path(QStringLiteral("rec.txt"));
    TqvConsole console;
    console.setPrefix(ptNone);
    console.setRecordToFile(file);
    console.setRecording(true);
    // Done after recording has started, so opening succeeds and only the writing of lines meets
    // the full disk.
    QVERIFY(fillDiskUnderItsOwner(file));

    // Two lines, because the first failure must not switch recording off: the second has to raise
    // the same error. Each is already in the view when the exception arrives, so a caller that
    // catches it must not add the line again.
    for (const QString &text : {QStringLiteral("first"), QStringLiteral("second")}) {
        const auto error = raised<EInOutError>([&] { console.AddLine(text); });
        QVERIFY(error);
        QCOMPARE(error->code(), 101);
        QCOMPARE(error->message(), QStringLiteral("Disque plein"));
        QCOMPARE(console.lines().constLast(), text);
        QCOMPARE(console.Recording(), true);
    }
}

void TestConsole::destructionClosesFileWithEveryLine()
{
    const QString file = path(QStringLiteral("rec.txt"));
    // Held by pointer so that the destructor runs at a chosen point and its effects can be checked
    // afterwards.
    auto console = std::make_unique<TqvConsole>();
    console->setPrefix(ptNone);
    // The view keeps one line of the three, which shows that the file does not depend on what the
    // view still holds.
    console->setMaxLines(1);
    console->setRecordToFile(file);
    console->setRecording(true);
    console->AddLine(QStringLiteral("Accès refusé"));
    console->AddLineFmt(QStringLiteral("[RxA] %.2x"), {0xFF});
    console->AddLine(QString());
    // Shows that processHolds() does find an open file; otherwise its negative answer below would
    // mean little.
    QVERIFY(processHolds(file));

    console.reset();
    QVERIFY(!processHolds(file));
    // Accents take one Windows-1252 byte each (è is E8, é is E9), 0xFF goes through the %.2x
    // format, and the empty line leaves just its line ending.
    QCOMPARE(fileBytes(file), QByteArray("Acc\xE8s refus\xE9\r\n[RxA] FF\r\n\r\n"));
}

void TestConsole::lateFailureAtDestructionIsLogged()
{
    // A close that reports a write the system kept back has no caller to
    // tell at destruction: it reaches the warning log, naming the file.
    const QString file = path(QStringLiteral("rec.txt"));
    auto console = std::make_unique<TqvConsole>();
    console->setPrefix(ptNone);
    console->setRecordToFile(file);
    console->setRecording(true);
    console->AddLine(QStringLiteral("kept"));
    // Closes the descriptor behind the console's back, so that the console's own close fails with
    // EBADF.
    QVERIFY(closeUnderItsOwner(file));

    // Has to be set before the destructor runs. Qt Test fails the test if this exact warning does
    // not appear, so it checks the message as well as silencing it.
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("Impossible de fermer le fichier %1 : Erreur E/S %2")
                       .arg(file)
                       .arg(EBADF)));
    console.reset();
    // The line was written before the failed close, so the failure costs no data.
    QCOMPARE(fileBytes(file), QByteArray("kept\r\n"));
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestConsole)
#include "tst_console.moc"
