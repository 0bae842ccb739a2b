// SPDX-License-Identifier: MIT
// The manual pages against the programs' own --help: every option that
// orvela-beacons and orvela-cli offer, and every fault of orvela-beacons, has
// its entry in the page.
#include "beaconprogram.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#ifndef ORVELA_MAN_DIR
#error "ORVELA_MAN_DIR comes from cmake/Install.cmake"
#endif
#ifndef ORVELA_CLI_PROGRAM
#error "ORVELA_CLI_PROGRAM comes from tests/CMakeLists.txt"
#endif

namespace {

// Environment variable that turns this program into orvela-beacons.
constexpr char RunProgramVariable[] = "ORVELA_TEST_RUN_BEACONS";

// One option read from a program's --help. parseHelp fills these, initTestCase keeps one list per
// program, and optionDocumented_data turns the long names into rows to look up in the man page.
struct HelpOption
{
    // Kept without their leading dashes, which optionDocumented_data puts back. An option with
    // short names alone leaves the list empty and so gives no row.
    QStringList longNames;
    QString description;
};

// The "Options:" block of QCommandLineParser's help (orvela-cli's French one
// writes "Options :"): each option on a line of its own, names then
// description, the description wrapped onto lines indented past the names.
QList<HelpOption> parseHelp(const QString &help)
{
    // Two or more blanks part the names from the description: "  -h, --help  Displays help"
    // captures "-h, --help" and "Displays help". A wrapped line opening with an ordinary word
    // fails the match, as the first visible character must be a hyphen.
    static const QRegularExpression optionLine(QStringLiteral("^\\s+(-\\S.*?)\\s{2,}(\\S.*)$"));
    static const QRegularExpression longName(QStringLiteral("--([a-z0-9][a-z0-9-]*)"));
    QList<HelpOption> options;
    bool inOptions = false;
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("Options:") || line == QLatin1String("Options :")) {
            inOptions = true;
            continue;
        }
        if (!inOptions)
            continue;
        // A blank or unindented line ends the block, so positional arguments listed after it are
        // not taken for options. The emptiness test must come first, since front() needs a
        // character to return.
        if (line.trimmed().isEmpty() || !line.front().isSpace())
            break;
        const QRegularExpressionMatch match = optionLine.match(line);
        if (match.hasMatch()) {
            HelpOption option;
            for (auto it = longName.globalMatch(match.captured(1)); it.hasNext();)
                option.longNames << it.next().captured(1);
            option.description = match.captured(2);
            options << option;
        } else if (!options.isEmpty()) {
            // Joined with a single space so that a list of names wrapped over two lines reaches
            // listedNames whole. last() requires a non-empty list, hence the guard.
            options.last().description += QLatin1Char(' ') + line.trimmed();
        }
    }
    return options;
}

// The names in a description whose first sentence lists them:
// "none, no-answer, ..., close or random. With random, ...".
QStringList listedNames(const QString &description)
{
    // A full stop followed by a space ends the first sentence; without one, the whole description
    // is the list.
    const qsizetype end = description.indexOf(QLatin1String(". "));
    const QString list = end < 0 ? description : description.left(end);
    // "none, close or random" splits into three names. The last alternative drops the full stop
    // that remains when the description is a single sentence.
    static const QRegularExpression separator(QStringLiteral(",\\s*|\\s+or\\s+|\\.$"));
    QStringList names = list.split(separator, Qt::SkipEmptyParts);
    for (QString &name : names)
        name = name.trimmed();
    return names;
}

// Roff source as the reader sees it: escaped hyphens plain, font changes gone.
QString plainRoff(QString text)
{
    // The three forms are \f[NAME], \f(XX and \fX. The one-character form has to stay last: tried
    // first, it would take just the bracket of \f[B] and leave "B]" in the text.
    static const QRegularExpression font(QStringLiteral("\\\\f(?:\\[[^\\]]*\\]|\\(..|.)"));
    text.remove(font);
    text.replace(QLatin1String("\\-"), QLatin1String("-"));
    return text;
}

// The tags of the .TP entries of each section (.SH) of a man page.
QHash<QString, QStringList> entryTags(const QString &roff)
{
    QHash<QString, QStringList> tags;
    QString section;
    const QStringList lines = roff.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.startsWith(QLatin1String(".SH "))) {
            // Quotes go too, so .SH "OPTIONS" and .SH OPTIONS give the same key. Tags met under a
            // repeated heading add to the same list.
            section = plainRoff(line.mid(4)).remove(QLatin1Char('"')).trimmed();
        } else if (line.trimmed() == QLatin1String(".TP") && i + 1 < lines.size()) {
            // Drop the font macro (.B, .BI, .BR...) and the quotes around its words.
            QString tag = plainRoff(lines[i + 1]);
            // The line .BR \-h ", " \-\-help is by now .BR -h ", " --help; dropping the macro,
            // then the quotes, and closing up the spaces gives "-h , --help".
            tag.remove(QRegularExpression(QStringLiteral("^\\.[BIR]{1,2}\\s+")));
            tag.remove(QLatin1Char('"'));
            tags[section] << tag.simplified();
        }
    }
    return tags;
}

// Breaks tags into single words, so that "-p, --port NUMBER" can be searched for exactly "--port".
// An equals sign does not separate: "--port=NUMBER" stays one word and would not count as
// "--port".
QStringList wordsOf(const QStringList &tags)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,|]+"));
    QStringList words;
    for (const QString &tag : tags)
        words << tag.split(separators, Qt::SkipEmptyParts);
    return words;
}

} // namespace

// initTestCase gathers the help and the pages into the members, and the _data methods build their
// rows from them. Qt Test runs it first and skips the tests if it fails, so the rows are not built
// from half-filled lists.
class TestManPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void optionDocumented_data();
    void optionDocumented();
    void faultDocumented_data();
    void faultDocumented();

private:
    QList<HelpOption> m_helpOptions;
    QStringList m_helpFaults;
    QStringList m_pageOptions;
    QStringList m_pageFaults;
    QList<HelpOption> m_cliHelpOptions;
    // Kept apart from m_pageOptions, so an option of one program cannot pass thanks to the other
    // program's page.
    QStringList m_cliPageOptions;
};

void TestManPage::initTestCase()
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child is this same executable; main sees the variable and runs the beacon program.
    // Without it the child would go to the test runner and print no beacon options.
    environment.insert(QString::fromLatin1(RunProgramVariable), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--help")});
    QVERIFY(program.waitForFinished(60000));
    // Checked before the exit code, which means something only after a normal exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(program.readAllStandardOutput());

    // Without these the tables below would be empty and prove nothing.
    m_helpOptions = parseHelp(help);
    const auto fault =
        std::find_if(m_helpOptions.cbegin(), m_helpOptions.cend(), [](const HelpOption &option) {
            return option.longNames.contains(QLatin1String("fault"));
        });
    QVERIFY2(fault != m_helpOptions.cend(), qPrintable(QStringLiteral("no --fault in:\n") + help));
    m_helpFaults = listedNames(fault->description);
    // Finding "none" as a separate entry shows that the description really was split into names.
    QVERIFY2(m_helpFaults.contains(QLatin1String("none")), qPrintable(fault->description));

    QFile page(QStringLiteral(ORVELA_MAN_DIR "/orvela-beacons.1"));
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    const QHash<QString, QStringList> tags = entryTags(QString::fromUtf8(page.readAll()));
    // value() gives an empty list for a section the page lacks, so a missing heading makes the
    // rows fail instead of passing unnoticed.
    m_pageOptions = wordsOf(tags.value(QStringLiteral("OPTIONS")));
    m_pageFaults = wordsOf(tags.value(QStringLiteral("FAULTS")));

    // The headless program needs no display to tell its options.
    QProcess cli;
    QProcessEnvironment cliEnvironment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        cliEnvironment.remove(QString::fromLatin1(name));
    cli.setProcessEnvironment(cliEnvironment);
    cli.start(QStringLiteral(ORVELA_CLI_PROGRAM), {QStringLiteral("--help")});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    const QString cliHelp = QString::fromUtf8(cli.readAllStandardOutput());
    m_cliHelpOptions = parseHelp(cliHelp);
    const auto udp =
        std::find_if(m_cliHelpOptions.cbegin(), m_cliHelpOptions.cend(),
                     [](const HelpOption &option) { return option.longNames.contains("udp"); });
    // An unrecognised heading would leave the list empty and add no rows for this program; a known
    // option guards against that.
    QVERIFY2(udp != m_cliHelpOptions.cend(),
             qPrintable(QStringLiteral("no --udp in:\n") + cliHelp));
    QFile cliPage(QStringLiteral(ORVELA_MAN_DIR "/orvela-cli.1"));
    QVERIFY2(cliPage.open(QIODevice::ReadOnly), qPrintable(cliPage.fileName()));
    m_cliPageOptions =
        wordsOf(entryTags(QString::fromUtf8(cliPage.readAll())).value(QStringLiteral("OPTIONS")));
}

void TestManPage::optionDocumented_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("pageOptions");
    // The page's words travel with the row, which lets one test method serve both programs.
    for (const HelpOption &option : std::as_const(m_helpOptions))
        for (const QString &name : option.longNames)
            QTest::newRow(qPrintable(name)) << QStringLiteral("--") + name << m_pageOptions;
    // The prefix keeps row names distinct when both programs offer the same option, such as
    // --help.
    for (const HelpOption &option : std::as_const(m_cliHelpOptions))
        for (const QString &name : option.longNames)
            QTest::newRow(qPrintable(QStringLiteral("orvela-cli ") + name))
                << QStringLiteral("--") + name << m_cliPageOptions;
}

void TestManPage::optionDocumented()
{
    QFETCH(QString, option);
    QFETCH(QStringList, pageOptions);
    QVERIFY2(pageOptions.contains(option),
             qPrintable(option + QStringLiteral(" has no entry under OPTIONS in the man page")));
}

void TestManPage::faultDocumented_data()
{
    QTest::addColumn<QString>("fault");
    for (const QString &name : std::as_const(m_helpFaults))
        QTest::newRow(qPrintable(name)) << name;
}

void TestManPage::faultDocumented()
{
    QFETCH(QString, fault);
    QVERIFY2(m_pageFaults.contains(fault),
             qPrintable(fault + QStringLiteral(" has no entry under FAULTS in the man page")));
}

int main(int argc, char **argv)
{
    // Tested before an application object is created here, so the beacon program starts with none
    // in place. The variable counts as set even when its value is empty.
    if (qEnvironmentVariableIsSet(RunProgramVariable))
        return beacons::runBeaconProgram(argc, argv);
    QCoreApplication app(argc, argv);
    TestManPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_manpage.moc"
