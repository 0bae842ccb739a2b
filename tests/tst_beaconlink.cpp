// SPDX-License-Identifier: MIT
// The pair of lines on real pseudo-terminals, without a window: opening both
// and its refusals, which line a failure names, commands going out and into
// the log, and a line lost under the program.
#include "base/errors.h"
#include "console/qvFormat.h"
#include "link/TApdComPort.h"
#include "link/TBeaconLine.h"
#include "link/TBeaconLink.h"
#include "virtualbeacon.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

using beacons::VirtualBeaconPair;

namespace {

// Line numbers the test's resolver knows.
constexpr int LineA = 7;
constexpr int LineB = 8;
constexpr int LineMissing = 9;
constexpr int LineLinkedToA = 3;
constexpr int LineUnreadable = 11;

const QString SamePortText =
    QStringLiteral("Les deux balises ne peuvent pas utiliser le même port COM");
const QString BadIdText = QStringLiteral("ie_BadId - Specified comport doesn't exist");
const QString NotOpenText = QStringLiteral("ie_NOpen - device not open");

QString unreadableText(int lineNumber)
{
    return QStringLiteral("Echec à l'obtention des données pour 'COM%1'").arg(lineNumber);
}

// The traffic as the console shows it.
class RecordingLog : public TTrafficLog
{
public:
    void addLine(const QString &format, const QVariantList &args) override
    {
        lines << formatText(format, args);
    }

    QStringList lines;
};

} // namespace

class TestBeaconLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void openAndClose();
    void refusedOpening_data();
    void refusedOpening();
    void commandGoesOut_data();
    void commandGoesOut();
    void commandOnClosedLine_data();
    void commandOnClosedLine();
    void lostLine_data();
    void lostLine();

private:
    QString devicePathOf(int lineNumber) const;
    TApdComPort *port(const QString &letter) const
    {
        return letter == QLatin1String("A") ? m_link->portA() : m_link->portB();
    }
    beacons::VirtualBeacon &beacon(const QString &letter) const
    {
        return m_beacons->beacon(letter == QLatin1String("A") ? beacons::Side::A
                                                              : beacons::Side::B);
    }

    QTemporaryDir m_files;
    QString m_linkToA;
    std::unique_ptr<VirtualBeaconPair> m_beacons;
    RecordingLog m_log;
    std::unique_ptr<TBeaconLink> m_link;
};

QString TestBeaconLink::devicePathOf(int lineNumber) const
{
    switch (lineNumber) {
    case LineA:
        return m_beacons->a().devicePath();
    case LineB:
        return m_beacons->b().devicePath();
    case LineMissing:
        return m_files.filePath(QStringLiteral("no-such-device"));
    case LineLinkedToA:
        return m_linkToA;
    case LineUnreadable:
        throw EStoreError(unreadableText(lineNumber));
    default:
        // Not caught by the link as an opening failure: the test fails loudly.
        throw std::logic_error("no device for this line number in the test");
    }
}

void TestBeaconLink::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_linkToA = m_files.filePath(QStringLiteral("beacon-a"));
}

void TestBeaconLink::init()
{
    m_beacons = std::make_unique<VirtualBeaconPair>();
    // Each pair has devices of its own: the link follows this one's.
    QFile::remove(m_linkToA);
    QVERIFY(QFile::link(m_beacons->a().devicePath(), m_linkToA));
    m_log.lines.clear();
    m_link = std::make_unique<TBeaconLink>(
        m_log, [this](int lineNumber) { return devicePathOf(lineNumber); });
}

void TestBeaconLink::cleanup()
{
    m_link.reset();
    m_beacons.reset();
}

void TestBeaconLink::openAndClose()
{
    QVERIFY(m_link->closed());
    QVERIFY(!m_link->active());

    m_link->open(LineA, LineB);
    QVERIFY(m_link->active());
    QVERIFY(!m_link->closed());
    QCOMPARE(m_link->portA()->DevicePath(), m_beacons->a().devicePath());
    QCOMPARE(m_link->portB()->DevicePath(), m_beacons->b().devicePath());

    m_link->close();
    QVERIFY(m_link->closed());
    QVERIFY(!m_link->active());
    QVERIFY(m_log.lines.isEmpty());
}

void TestBeaconLink::refusedOpening_data()
{
    QTest::addColumn<int>("numberA");
    QTest::addColumn<int>("numberB");
    // Empty for ESamePort, the line's letter for ELineOpenError.
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("lineAOpen");

    QTest::newRow("one line number") << LineA << LineA << QString() << SamePortText << false;
    QTest::newRow("two numbers, a device and a link to it")
        << LineA << LineLinkedToA << QString() << SamePortText << false;
    // A stays open while B's failure is on screen; the caller closes it.
    QTest::newRow("B's device missing") << LineA << LineMissing << "B" << BadIdText << true;
    QTest::newRow("A's device missing") << LineMissing << LineB << "A" << BadIdText << false;
    QTest::newRow("B's device unreadable in the settings")
        << LineA << LineUnreadable << "B" << unreadableText(LineUnreadable) << false;
    QTest::newRow("A's device unreadable in the settings")
        << LineUnreadable << LineB << "A" << unreadableText(LineUnreadable) << false;
}

void TestBeaconLink::refusedOpening()
{
    QFETCH(int, numberA);
    QFETCH(int, numberB);
    QFETCH(QString, letter);
    QFETCH(QString, message);
    QFETCH(bool, lineAOpen);

    std::optional<QString> raisedLetter;
    QString raised;
    try {
        m_link->open(numberA, numberB);
        QFAIL("the link opened");
    } catch (const ESamePort &e) {
        raisedLetter = QString();
        raised = e.message();
    } catch (const ELineOpenError &e) {
        raisedLetter = e.letter();
        raised = e.message();
    }

    QCOMPARE(raisedLetter, std::optional<QString>(letter));
    QCOMPARE(raised, message);
    QCOMPARE(m_link->portA()->Open(), lineAOpen);
    QVERIFY(!m_link->portB()->Open());
    QVERIFY(!m_link->active());
    QCOMPARE(m_link->closed(), !lineAOpen);

    m_link->close();
    QVERIFY(m_link->closed());
    // Nothing of the refusal stays behind: the right numbers open both.
    m_link->open(LineA, LineB);
    QVERIFY(m_link->active());
    QCOMPARE(m_link->portB()->DevicePath(), m_beacons->b().devicePath());
}

void TestBeaconLink::commandGoesOut_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("line");
    QTest::newRow("A, initialisation") << "A" << QByteArray("UUUUU") << "[TxA] UUUUU";
    QTest::newRow("B, start sweeping") << "B" << QByteArray("<") << "[TxB] <";
}

void TestBeaconLink::commandGoesOut()
{
    QFETCH(QString, letter);
    QFETCH(QByteArray, command);
    QFETCH(QString, line);
    m_link->open(LineA, LineB);
    const QString other = letter == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
    std::optional<QStringList> loggedWhenSent;
    QObject watcher;
    connect(port(letter), &TApdComPort::TextSent, &watcher, [&] { loggedWhenSent = m_log.lines; });

    m_link->SendCommand(port(letter), command);

    QCOMPARE(loggedWhenSent, std::optional<QStringList>(QStringList{line}));
    QTRY_COMPARE(beacon(letter).received(), command);
    QCOMPARE(beacon(other).received(), QByteArray());
    QCOMPARE(m_log.lines, QStringList{line});
}

void TestBeaconLink::commandOnClosedLine_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("line");
    QTest::newRow("A") << "A" << QByteArray("?") << "[TxA] ?";
    QTest::newRow("B") << "B" << QByteArray("UUUUU") << "[TxB] UUUUU";
}

void TestBeaconLink::commandOnClosedLine()
{
    QFETCH(QString, letter);
    QFETCH(QByteArray, command);
    QFETCH(QString, line);

    QString raised;
    QStringList loggedAtRaise;
    try {
        m_link->SendCommand(port(letter), command);
    } catch (const ESerialError &e) {
        raised = e.message();
        loggedAtRaise = m_log.lines;
    }

    QCOMPARE(raised, NotOpenText);
    QCOMPARE(loggedAtRaise, QStringList{line});
}

void TestBeaconLink::lostLine_data()
{
    QTest::addColumn<QString>("letter");
    QTest::newRow("A unplugged") << "A";
    QTest::newRow("B unplugged") << "B";
}

void TestBeaconLink::lostLine()
{
    QFETCH(QString, letter);
    m_link->open(LineA, LineB);
    QSignalSpy lost(m_link.get(), &TBeaconLink::lineLost);
    std::optional<bool> closedWhenTold;
    QObject watcher;
    connect(m_link.get(), &TBeaconLink::lineLost, &watcher,
            [&] { closedWhenTold = m_link->closed(); });

    beacon(letter).closeLine();

    QTRY_COMPARE(lost.count(), 1);
    QCOMPARE(lost.first().first().toString(), letter);
    QCOMPARE(closedWhenTold, std::optional<bool>(true));
    // Told once: the closed line raises nothing more.
    QVERIFY(!lost.wait(300));
    QCOMPARE(lost.count(), 1);
    QVERIFY(m_link->closed());
}

QTEST_GUILESS_MAIN(TestBeaconLink)

#include "tst_beaconlink.moc"
