// SPDX-License-Identifier: MIT
// A long automatic reading at the shortest period against beacons whose
// replies say which request they answer, a tenth of them silent, cut short
// or late: no line of the position log may hold A's reply to one request
// beside B's reply to another.
#include "app/mainform.h"
#include "positioning/TPositionLog.h"
#include "support/eventloop.h"
#include "support/numberedbeacons.h"
#include "support/testenv.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
constexpr int PeriodMs = 50;
// Enough readings for every kind of fault to meet every other many times.
constexpr int Readings = 600;
// Ten minutes, 600000 ms. At 50 ms each, 600 readings need at least 30 s, so the limit leaves
// ample room for those slowed by faults.
constexpr int MostRunMs = 10 * 60 * 1000;

// What checkLog() found. An entry in `wrong` fails the test, be it a mixed line or the note that
// the log could not be read.
struct LogCheck
{
    int rows = 0;
    int paired = 0;
    QStringList wrong;
};

// Every data line of the log: both angle bytes, when present, must answer
// one request.
LogCheck checkLog(const QString &path)
{
    LogCheck check;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        check.wrong << QStringLiteral("log unreadable");
        return check;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype at = 1; at < lines.size(); ++at) {
        const QList<QByteArray> fields = lines[at].trimmed().split(',');
        // Passes over what is no data line, such as the empty piece after the last line break.
        if (fields.size() < 3)
            continue;
        ++check.rows;
        // A reply that is missing cannot be mixed with another: the line counts as a row, but not
        // as a pair.
        if (fields[1].isEmpty() || fields[2].isEmpty())
            continue;
        ++check.paired;
        // The two fields are compared as text: 17 beside 17 is one request, 17 beside 18 puts the
        // whole line into `wrong`.
        if (fields[1] != fields[2])
            check.wrong << QString::fromLatin1(lines[at].trimmed());
    }
    return check;
}

int logRows(const QString &path)
{
    QFile file(path);
    // Line breaks less the header's: 601 of them are 600 rows. An empty file gives -1 and one that
    // cannot be opened 0, both below the target, so the caller goes on waiting.
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) - 1 : 0;
}
} // namespace

class TestReplyPairing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void logNeverPairsTwoRequests_data();
    void logNeverPairsTwoRequests();

private:
    bool press(TMainForm &form, const char *name);

    QString m_home;
};

void TestReplyPairing::initTestCase()
{
    m_home = useTemporaryConfigHome();
}

// Waits until the button is enabled, since a click on a disabled one does nothing and the next
// step would wait in vain. False when the button is not found or stays disabled.
bool TestReplyPairing::press(TMainForm &form, const char *name)
{
    auto *button = form.findChild<QAbstractButton *>(QString::fromLatin1(name));
    if (!button || !idleUntil([button] { return button->isEnabled(); }))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

void TestReplyPairing::logNeverPairsTwoRequests_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::newRow("first schedule") << quint64(1);
    QTest::newRow("second schedule") << quint64(2);
}

void TestReplyPairing::logNeverPairsTwoRequests()
{
    QFETCH(quint64, seed);
    NumberedBeacons beacons(seed);
    QDir().mkpath(m_home + QStringLiteral("/QV"));
    QFile settings(m_home + QStringLiteral("/QV/Orvela.conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The lines are given by number, and [ports] leads from each number to a device: 7 to COM7 and
    // so to beacon A's path, 8 to beacon B's.
    settings.write("[parms]\nBeaconAComPort=7\nBeaconBComPort=8\n\n[ports]\nCOM7=" +
                   QFile::encodeName(beacons.devicePathA()) +
                   "\nCOM8=" + QFile::encodeName(beacons.devicePathB()) +
                   "\n\n[Lecture]\nPeriodMs=" + QByteArray::number(PeriodMs) + "\n");
    // QSettings knows a new content by its time.
    QVERIFY(settings.flush() &&
            settings.setFileTime(QDateTime::currentDateTimeUtc().addSecs(qint64(seed)),
                                 QFileDevice::FileModificationTime));
    // The content was flushed before the time was set, so closing has nothing left to write that
    // would move the time again. The seed in that time sets the two schedules' files a second
    // apart.
    settings.close();

    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("positions.csv"));
    // Built only now, when the settings it is to start with are on disk.
    auto form = std::make_unique<TMainForm>();
    form->startUp();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *log = form->findChild<TPositionLog *>(QStringLiteral("PositionLog"));
    QVERIFY(log);
    log->open(logPath);

    auto *actives = form->findChild<QCheckBox *>(QStringLiteral("chkComOpened"));
    QVERIFY(actives);
    // Clicks near the left end, on the box itself: the middle of a wide check box may lie beyond
    // the part that takes clicks.
    QTest::mouseClick(actives, Qt::LeftButton, {}, QPoint(8, actives->height() / 2));
    QVERIFY(form->LinkActive());
    // The order matters: each press waits for a button that the steps before it enable. After the
    // third the log fills by itself, until RzButton6 ends the reading.
    QVERIFY(press(*form, "RzButton1"));
    QVERIFY(press(*form, "RzButton2"));
    QVERIFY(press(*form, "RzButton5"));
    QTRY_VERIFY_WITH_TIMEOUT(logRows(logPath) >= Readings, MostRunMs);
    QVERIFY(press(*form, "RzButton6"));
    // The last reading ends before the log is closed under it.
    QTRY_VERIFY(!form->reading());
    log->close();
    form.reset();

    // The window is gone by now, so nothing writes to the log any more. More than half of the rows
    // must be pairs, or a log of single replies would pass without testing anything.
    const LogCheck check = checkLog(logPath);
    QVERIFY2(check.wrong.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 lines pair two requests, the first: %3")
                            .arg(check.wrong.size())
                            .arg(check.rows)
                            .arg(check.wrong.value(0))));
    // The faults leave most readings whole.
    QVERIFY2(
        check.paired * 2 > check.rows,
        qPrintable(
            QStringLiteral("%1 of %2 lines with both replies").arg(check.paired).arg(check.rows)));
}

QTEST_MAIN(TestReplyPairing)

#include "tst_replypairing.moc"
