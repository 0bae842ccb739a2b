// SPDX-License-Identifier: MIT
#include "app/widgets/TApdStatusLight.h"
#include "base/errors.h"
#include "link/TApdComPort.h"
#include "link/TApdSLController.h"
#include "link/devicemap.h"
#include "link/deviceuse.h"
#include "support/fsuid.h"
#include "support/lineholder.h"
#include "support/refusedwrites.h"
#include "support/withoutadmin.h"
#include "virtualbeacon.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using beacons::VirtualBeaconPair;

// QFETCH hands the columns of these types over through QVariant, which must know them.
Q_DECLARE_METATYPE(LineHold)
Q_DECLARE_METATYPE(DeviceNaming)
Q_DECLARE_METATYPE(std::optional<LineHold>)

namespace {

// The serial port's texts in another language, as a translated toolkit shows
// them.
class SerialPortTranslation : public QTranslator
{
public:
    // One text for every string of the serial port, so a test can recognise it without knowing
    // which message was asked for.
    static QString text() { return QStringLiteral("Accès au périphérique refusé"); }
    // A translator with no file loaded calls itself empty, and installTranslator() would not count
    // it as one with texts.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *, const char *, int) const override
    {
        // A null string means no translation here, so Qt keeps the source text for other contexts.
        return qstrcmp(context, "QSerialPort") == 0 ? text() : QString();
    }
};

// Gives the message of the serial error that the operation throws, or a null string when it throws
// none. Exceptions of other types pass through and fail the test.
QString errorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const ESerialError &e) {
        return e.message();
    }
    return {};
}

// The values 0 to 255 in order, repeated: 20 rounds make 5120 bytes. A lost or swapped byte breaks
// the order and shows in a comparison.
QByteArray everyByteValue(int rounds)
{
    QByteArray bytes;
    for (int round = 0; round < rounds; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
    return bytes;
}

} // namespace

class TestSerialLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void deviceForLineNumber_data();
    void deviceForLineNumber();
    void sameDevice_data();
    void sameDevice();

    void openAndCloseEvents();
    void failedOpening_data();
    void failedOpening();
    void lineHeldByAnotherProgram_data();
    void lineHeldByAnotherProgram();
    void inUseCheckOpensNothing_data();
    void inUseCheckOpensNothing();
    void lineClosedToTheOperator();
    void closedLineRefuses_data();
    void closedLineRefuses();
    void quietWhileClosing();

    void everyByteValuePassesBothWays();
    void closingDropsUnreadBytes();
    void outputBufferTooSmall();

    void txLightFlashesOnSend();
    void txLightStaysLitWhileBytesWait();
    void lostDeviceClosesTheLine();
    void refusedWritesLoseTheLine_data();
    void refusedWritesLoseTheLine();

    void statusLightPaints_data();
    void statusLightPaints();

private:
    // A line on beacon A's pseudo-terminal.
    void onBeaconA(TApdComPort &port) { port.setDevicePath(m_beacons->a().devicePath()); }

    // Lives as long as the test object, so the files and links made in it serve several tests.
    QTemporaryDir m_files;
    QString m_plainFile;
    std::unique_ptr<VirtualBeaconPair> m_beacons;
};

void TestSerialLine::initTestCase()
{
    QVERIFY(m_files.isValid());
    // An existing file that is no terminal, for the refused opening and as the end of a link.
    QFile plain(m_files.filePath(QStringLiteral("plain-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    m_plainFile = plain.fileName();
}

void TestSerialLine::init()
{
    // New beacons for each row, so that neither faults nor received bytes carry over from the one
    // before.
    m_beacons = std::make_unique<VirtualBeaconPair>();
}

void TestSerialLine::cleanup()
{
    m_beacons.reset();
}

void TestSerialLine::deviceForLineNumber_data()
{
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("device");
    QTest::newRow("stored") << 3 << "/dev/ttyUSB0"
                            << "/dev/ttyUSB0";
    QTest::newRow("none stored") << 4 << QString() << "/dev/ttyS3";
    QTest::newRow("empty stored") << 8 << ""
                                  << "/dev/ttyS7";
}

void TestSerialLine::deviceForLineNumber()
{
    QFETCH(int, lineNumber);
    QFETCH(QString, stored);
    QFETCH(QString, device);
    QCOMPARE(devicePathFor(lineNumber, stored), device);
}

void TestSerialLine::sameDevice_data()
{
    QTest::addColumn<DeviceNaming>("naming");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("same");

    // Never created: it stands for a device that is not plugged in, and `dangling` links to it.
    const QString missing = m_files.filePath(QStringLiteral("ttyUSB0"));
    const QString linkToPlain = m_files.filePath(QStringLiteral("by-id"));
    const QString dangling = m_files.filePath(QStringLiteral("unplugged"));
    const QString linkToNull = m_files.filePath(QStringLiteral("null-by-id"));
    QFile::link(m_plainFile, linkToPlain);
    QFile::link(missing, dangling);
    QFile::link(QStringLiteral("/dev/null"), linkToNull);

    const auto posix = DeviceNaming::Posix;
    QTest::newRow("one path") << posix << "/dev/ttyS0"
                              << "/dev/ttyS0" << true;
    QTest::newRow("two devices") << posix << "/dev/null"
                                 << "/dev/zero" << false;
    QTest::newRow("a link and its file") << posix << linkToPlain << m_plainFile << true;
    QTest::newRow("the same missing file") << posix << missing << missing << true;
    QTest::newRow("two missing files") << posix << missing << missing + "1" << false;
    // A link can be followed only to a file that exists, so these two names stay different.
    QTest::newRow("a dangling link and its missing file") << posix << dangling << missing << false;
    // QSerialPort opens a bare name under /dev.
    QTest::newRow("a bare name and its path") << posix << "ttyUSB0"
                                              << "/dev/ttyUSB0" << true;
    // Takes both steps: "null" becomes /dev/null, and the link is followed to the same file.
    QTest::newRow("a bare name and a link to its device") << posix << "null" << linkToNull << true;
    QTest::newRow("bare names of two devices") << posix << "ttyUSB0"
                                               << "/dev/ttyUSB1" << false;
    QTest::newRow("a relative path is no bare name") << posix << "./ttyUSB0"
                                                     << "/dev/ttyUSB0" << false;

    // The naming is an argument, so the Windows rules are tested on this system too.
    const auto windows = DeviceNaming::Windows;
    QTest::newRow("Windows: one name") << windows << "COM3"
                                       << "COM3" << true;
    QTest::newRow("Windows: a port and its device path") << windows << "COM3"
                                                         << "\\\\.\\COM3" << true;
    QTest::newRow("Windows: case") << windows << "com3"
                                   << "COM3" << true;
    QTest::newRow("Windows: case and device path") << windows << "\\\\.\\com3"
                                                   << "COM3" << true;
    // One number ends with the other's digit, so comparing only the ends of the names would not
    // do.
    QTest::newRow("Windows: two ports") << windows << "COM3"
                                        << "\\\\.\\COM13" << false;
}

void TestSerialLine::sameDevice()
{
    QFETCH(DeviceNaming, naming);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, same);
    // Asked in both orders, since the answer must not depend on which name comes first. The scope
    // operator is needed because the test's own method hides the function.
    QCOMPARE(::sameDevice(left, right, naming), same);
    QCOMPARE(::sameDevice(right, left, naming), same);
}

void TestSerialLine::openAndCloseEvents()
{
    TApdComPort port;
    onBeaconA(port);
    // Each event adds what Open() says at that moment: the port is already open when PortOpen
    // comes, and already closed when PortClose comes.
    QList<bool> openSeenByEvents;
    connect(&port, &TApdComPort::PortOpen, this, [&] { openSeenByEvents << port.Open(); });
    connect(&port, &TApdComPort::PortClose, this, [&] { openSeenByEvents << port.Open(); });

    port.setOpen(true);
    QVERIFY(port.Open());
    // Asking for the state the port already has raises no second event.
    port.setOpen(true);
    QCOMPARE(openSeenByEvents, QList<bool>{true});

    port.setOpen(false);
    QVERIFY(!port.Open());
    port.setOpen(false);
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    QCOMPARE(openSeenByEvents, (QList<bool>{true, false}));
}

void TestSerialLine::failedOpening_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such device") << m_files.filePath(QStringLiteral("no-such-device"))
                                    << "ie_BadId - Specified comport doesn't exist";
    // A file is no terminal: the system's own text says so.
    QTest::newRow("not a terminal") << m_plainFile << QString::fromLocal8Bit(std::strerror(ENOTTY));
}

void TestSerialLine::failedOpening()
{
    QFETCH(QString, device);
    QFETCH(QString, message);
    TApdComPort port;
    port.setDevicePath(device);
    QSignalSpy opened(&port, &TApdComPort::PortOpen);
    // The failure comes out of setOpen() itself as an exception, and leaves the port closed with
    // no PortOpen sent.
    QCOMPARE(errorOf([&] { port.setOpen(true); }), message);
    QVERIFY(!port.Open());
    QCOMPARE(opened.count(), 0);
}

void TestSerialLine::lineHeldByAnotherProgram_data()
{
    QTest::addColumn<LineHold>("how");
    QTest::addColumn<bool>("translated");
    QTest::newRow("lock file and exclusive mode") << LineHold::QtProgram << false;
    QTest::newRow("lock file alone") << LineHold::LockFileOnly << false;
    QTest::newRow("exclusive mode alone") << LineHold::ExclusiveOnly << false;
    QTest::newRow("lock file alone, toolkit translated") << LineHold::LockFileOnly << true;
}

void TestSerialLine::lineHeldByAnotherProgram()
{
    QFETCH(LineHold, how);
    QFETCH(bool, translated);
    const QString device = m_beacons->a().devicePath();
    LineHolder holder(device, how);
    // Without this the opening below could succeed just because the line was not yet taken.
    QVERIFY(holder.holding());
    SerialPortTranslation translation;
    if (translated) {
        QCoreApplication::installTranslator(&translation);
        // Shows that the toolkit's own message really is translated now. The port's message below
        // must therefore come out the same without relying on the English text.
        QSerialPort refused(device);
        QVERIFY(!refused.open(QIODevice::ReadWrite));
        QCOMPARE(refused.errorString(), SerialPortTranslation::text());
    }
    // Root may open a terminal held in exclusive mode; the operator may not.
    const WithoutAdminCapability asOperator;

    TApdComPort port;
    onBeaconA(port);
    QSignalSpy opened(&port, &TApdComPort::PortOpen);
    // One message for each way of holding the line, whether the lock file or the exclusive mode
    // stops the opening.
    QCOMPARE(errorOf([&] { port.setOpen(true); }), QStringLiteral("ie_Open - device already open"));
    QVERIFY(!port.Open());
    QCOMPARE(opened.count(), 0);

    // The same port object opens once the line is free, so the refused attempt leaves nothing
    // behind that blocks it.
    QVERIFY(holder.release());
    port.setOpen(true);
    QVERIFY(port.Open());
}

void TestSerialLine::inUseCheckOpensNothing_data()
{
    QTest::addColumn<std::optional<LineHold>>("how"); // none: nobody holds the line
    QTest::addColumn<bool>("inUse");
    QTest::newRow("nobody holds the line") << std::optional<LineHold>() << false;
    QTest::newRow("lock file and exclusive mode") << std::optional(LineHold::QtProgram) << true;
    QTest::newRow("lock file alone") << std::optional(LineHold::LockFileOnly) << true;
    QTest::newRow("exclusive mode alone") << std::optional(LineHold::ExclusiveOnly) << true;
}

void TestSerialLine::inUseCheckOpensNothing()
{
    // Opening a serial device raises its modem lines, which resets some
    // adapters: the check must tell without it.
    QFETCH(std::optional<LineHold>, how);
    QFETCH(bool, inUse);
    const QString device = m_beacons->a().devicePath();
    // Filled only when the row asks for a holder, which then keeps the line until the test ends.
    std::optional<LineHolder> holder;
    if (how) {
        holder.emplace(device, *how);
        QVERIFY(holder->holding());
    }
    // Non-blocking, so that reading an empty queue returns at once and does not wait for an event.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    // The watch begins after the holder has opened the device, so the holder's own opening is not
    // counted.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(device).constData(), IN_OPEN) >= 0);

    QCOMPARE(deviceInUse(QFile::encodeName(device).toStdString()), inUse);
    // The system queues an opening's event before the opening returns.
    char event[sizeof(inotify_event) + NAME_MAX + 1];
    const ssize_t got = ::read(watch, event, sizeof event);
    // Saved at once, because the comparison that follows may make calls that change errno.
    const int error = errno;
    // No event at all: -1 with EAGAIN says the queue is empty. A single opening would have given a
    // positive number of bytes.
    QCOMPARE(got, ssize_t(-1));
    QCOMPARE(error, EAGAIN);
}

void TestSerialLine::lineClosedToTheOperator()
{
    // A refusal with nobody else on the device keeps the system's reason.
    TApdComPort port;
    onBeaconA(port);
    // Closed to everyone, its owner included; root opens through any mode,
    // so the opening runs as an ordinary user too.
    const QString device = m_beacons->a().devicePath();
    const QFileDevice::Permissions before = QFile::permissions(device);
    QVERIFY(QFile::setPermissions(device, {}));
    // Declared before the change of user, so it runs after that is undone: the permissions are
    // restored by the user who took them away.
    const auto reopen = qScopeGuard([&] { QFile::setPermissions(device, before); });
    const FsUidGuard asOrdinaryUser;
    // Must not read "device already open": the refusal here comes from the permissions, and the
    // message has to tell the two apart.
    QCOMPARE(errorOf([&] { port.setOpen(true); }), QString::fromLocal8Bit(std::strerror(EACCES)));
    QVERIFY(!port.Open());
}

void TestSerialLine::closedLineRefuses_data()
{
    // The rows carry the calls themselves. Each lambda has a type of its own, so it is wrapped to
    // match the column's type.
    QTest::addColumn<std::function<void(TApdComPort &)>>("operation");
    QTest::newRow("ByteReady") << std::function<void(TApdComPort &)>(
        [](TApdComPort &port) { port.ByteReady(); });
    QTest::newRow("ReadByte") << std::function<void(TApdComPort &)>(
        [](TApdComPort &port) { port.ReadByte(); });
    QTest::newRow("SendText") << std::function<void(TApdComPort &)>(
        [](TApdComPort &port) { port.SendText("?"); });
}

void TestSerialLine::closedLineRefuses()
{
    QFETCH(std::function<void(TApdComPort &)>, operation);
    TApdComPort port;
    onBeaconA(port);
    QCOMPARE(errorOf([&] { operation(port); }), QStringLiteral("ie_NOpen - device not open"));
    // Also once it has been open.
    port.setOpen(true);
    // A port that was open and closed again must refuse just as one that never was.
    port.setOpen(false);
    QCOMPARE(errorOf([&] { operation(port); }), QStringLiteral("ie_NOpen - device not open"));
}

void TestSerialLine::quietWhileClosing()
{
    TApdComPort port;
    onBeaconA(port);
    port.setOpen(true);
    m_beacons->a().sendRaw("\x10\x20");
    // Two bytes now wait unread, so ByteReady() would have reason to say true during the close.
    QTRY_VERIFY(port.ByteReady());

    QString errors;
    // Both start at values the test does not accept, so a handler that never ran would fail the
    // checks below.
    bool ready = true;
    quint8 byte = 0xAA;
    connect(&port, &TApdComPort::PortClose, this, [&] {
        // While PortClose is being delivered the three calls give no error, unlike on a line
        // already closed: no byte is ready, the byte read is 0 and the text is dropped. A throw
        // would skip the calls after it and show in `errors`.
        errors = errorOf([&] {
            ready = port.ByteReady();
            byte = port.ReadByte();
            port.SendText("?");
        });
    });
    port.setOpen(false);
    QCOMPARE(errors, QString());
    QVERIFY(!ready);
    QCOMPARE(byte, quint8(0));
    // Not a byte of the text went out: a later one arrives alone.
    port.setOpen(true);
    port.SendText("!");
    QTRY_COMPARE(m_beacons->a().received(), QByteArray("!"));
}

void TestSerialLine::everyByteValuePassesBothWays()
{
    // More than the 4096 bytes of a buffer, so that nothing is lost when the
    // buffers fill up.
    const QByteArray bytes = everyByteValue(20);
    // The bytes hold commands; the beacon must not answer them here.
    m_beacons->a().setFault(beacons::Fault::NoAnswer);
    TApdComPort port;
    onBeaconA(port);
    port.setOpen(true);

    // The 5120 bytes go as 4096 and 1024. Each block waits until the buffer is empty, because
    // SendText() refuses a block that does not fit.
    for (qsizetype at = 0; at < bytes.size(); at += 4096) {
        port.SendText(bytes.mid(at, 4096));
        QTRY_COMPARE(port.OutBuffUsed(), 0);
    }
    QTRY_COMPARE(m_beacons->a().received().size(), bytes.size());
    QCOMPARE(m_beacons->a().received(), bytes);

    // Sent before anyone reads: the bytes wait in arrival order.
    m_beacons->a().sendRaw(bytes);
    QByteArray read;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Takes all that has arrived, then returns to the event loop, which brings in more
            // before the next try. The wait accepts too many bytes as well, and the comparison
            // below catches them.
            while (port.ByteReady())
                read.append(char(port.ReadByte()));
            return read.size() >= bytes.size();
        }(),
        20000);
    QCOMPARE(read, bytes);
    QVERIFY(!port.ByteReady());
}

void TestSerialLine::closingDropsUnreadBytes()
{
    TApdComPort port;
    onBeaconA(port);
    port.setOpen(true);
    m_beacons->a().sendRaw("\x01\x02\x03");
    QTRY_VERIFY(port.ByteReady());
    // Closed with three bytes unread. Had they been kept, the first byte after reopening would be
    // 0x01 and not 0x04.
    port.setOpen(false);
    port.setOpen(true);
    m_beacons->a().sendRaw("\x04");
    QTRY_VERIFY(port.ByteReady());
    QCOMPARE(port.ReadByte(), quint8(0x04));
}

void TestSerialLine::outputBufferTooSmall()
{
    TApdComPort port;
    onBeaconA(port);
    port.setOpen(true);
    QSignalSpy sent(&port, &TApdComPort::TextSent);
    // One byte more than the buffer's 4096. The block is refused whole: nothing is queued, and
    // TextSent is not raised.
    QCOMPARE(errorOf([&] { port.SendText(QByteArray(4097, 'x')); }),
             QStringLiteral("Output buffer too small for block"));
    QCOMPARE(port.OutBuffUsed(), 0);
    QCOMPARE(sent.count(), 0);

    // A full buffer's worth fits; nothing of the refused text went before it.
    port.SendText(QByteArray(4096, 'y'));
    QTRY_COMPARE(m_beacons->a().received().size(), 4096);
    QCOMPARE(m_beacons->a().received(), QByteArray(4096, 'y'));
}

void TestSerialLine::txLightFlashesOnSend()
{
    TApdComPort port;
    onBeaconA(port);
    port.setOpen(true);
    TApdStatusLight light;
    TApdSLController controller(&port);
    QObject::connect(&controller, &TApdSLController::TxdLitChanged, &light,
                     &TApdStatusLight::setLit);

    port.SendText("?");
    QVERIFY2(!light.Lit(), "a controller starts switched off");

    controller.setMonitoring(true);
    port.SendText("UUUUU");
    // Lit as soon as SendText() returns, before any event is handled. It goes dark only later,
    // from the event loop.
    QVERIFY(light.Lit());
    QTRY_VERIFY(!light.Lit());

    port.SendText("?");
    QVERIFY(light.Lit());
    // Switching off darkens the light at once, without waiting for the flash to end.
    controller.setMonitoring(false);
    QVERIFY(!light.Lit());
}

void TestSerialLine::txLightStaysLitWhileBytesWait()
{
    TApdComPort port;
    onBeaconA(port);
    port.setOpen(true);
    TApdStatusLight light;
    TApdSLController controller(&port);
    QObject::connect(&controller, &TApdSLController::TxdLitChanged, &light,
                     &TApdStatusLight::setLit);
    controller.setMonitoring(true);
    // The controller's own timer, found by its object name: renaming it there breaks this test.
    auto *check = controller.findChild<QTimer *>(QStringLiteral("txCheck"));
    QVERIFY(check);

    // The beacon stops taking bytes: once the system's buffers are full,
    // bytes stay in the line's own transmit buffer.
    m_beacons->a().setReceiving(false);
    auto *serial = port.findChild<QSerialPort *>();
    QVERIFY(serial);
    const auto systemTakesMore = [serial] {
        // A timeout of 0 asks without waiting whether the system would take another byte for this
        // line.
        pollfd line{int(serial->handle()), POLLOUT, 0};
        return ::poll(&line, 1, 0) == 1 && (line.revents & POLLOUT);
    };
    const QByteArray block(4096, 'z');
    qsizetype handed = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Hands over the next block only when the last has left the line's buffer, so no block
            // is refused. `handed` keeps the total for the check at the end.
            if (port.OutBuffUsed() == 0) {
                port.SendText(block);
                handed += block.size();
            }
            // Both are needed: bytes in the buffer may just not have been passed on yet, and they
            // are stuck only if the system takes no more either.
            return port.OutBuffUsed() > 0 && !systemTakesMore();
        }(),
        20000);

    // Three rounds of the controller's check pass with bytes still waiting, and none of them may
    // put the light out.
    QSignalSpy checks(check, &QTimer::timeout);
    QTRY_VERIFY(checks.count() >= 3);
    QVERIFY(light.Lit());

    m_beacons->a().setReceiving(true);
    // Now the bytes can drain, and when the light is out the buffer must be empty.
    QTRY_VERIFY_WITH_TIMEOUT(!light.Lit(), 20000);
    QCOMPARE(port.OutBuffUsed(), 0);
    // All that was handed over arrives in the end: the stall delays bytes but loses none.
    QTRY_COMPARE(m_beacons->a().received().size(), handed);
}

void TestSerialLine::lostDeviceClosesTheLine()
{
    TApdComPort port;
    onBeaconA(port);
    port.setOpen(true);
    auto *serial = port.findChild<QSerialPort *>();
    QVERIFY(serial);
    QSignalSpy closed(&port, &TApdComPort::PortClose);
    QSignalSpy lost(&port, &TApdComPort::LineLost);
    QSignalSpy errors(serial, &QSerialPort::errorOccurred);
    bool openWhenLost = true;
    // Records the state at the moment LineLost arrives: the port must be closed by then, so that a
    // listener may open it again. Starts at true, which a missing signal would leave to fail the
    // check.
    connect(&port, &TApdComPort::LineLost, this, [&] { openWhenLost = port.Open(); });

    m_beacons->a().closeLine();
    QTRY_COMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!port.Open());
    QVERIFY(!openWhenLost);

    // A device that is gone must not keep the line busy with errors.
    const auto errorsAtClose = errors.count();
    // Time for repeats to show up: neither further errors nor a second LineLost or PortClose may
    // follow.
    QTest::qWait(200);
    QCOMPARE(errors.count(), errorsAtClose);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 1);
}

void TestSerialLine::refusedWritesLoseTheLine_data()
{
    QTest::addColumn<bool>("pseudoTerminal");
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("reason");

    // QSerialPort tells a refused write apart only when the system says the
    // device is gone (EIO, EBADF); every other refusal is a WriteError.
    QTest::newRow("terminal no longer open for writing")
        << true << int(QSerialPort::ResourceError) << EBADF;
    // Not a sign that the device is gone, yet the line is closed and reported lost all the same.
    QTest::newRow("device full") << false << int(QSerialPort::WriteError) << ENOSPC;
}

void TestSerialLine::refusedWritesLoseTheLine()
{
    QFETCH(bool, pseudoTerminal);
    QFETCH(int, reported);
    QFETCH(int, reason);

    TApdComPort port;
    onBeaconA(port);
    port.setOpen(true);
    auto *serial = port.findChild<QSerialPort *>();
    QVERIFY(serial);
    // Arranged only after the opening, which succeeds as usual: the refusal is met by the first
    // write.
    QVERIFY(pseudoTerminal ? refuseWritesOnPty(*serial, m_beacons->a().devicePath())
                           : refuseWritesAsFullDevice(*serial));
    QSignalSpy lost(&port, &TApdComPort::LineLost);
    QSignalSpy closed(&port, &TApdComPort::PortClose);
    QList<int> errors;
    // The message of a send tried from within the error signal, while the port still counts as
    // open.
    QString sendAfterFailure;
    connect(serial, &QSerialPort::errorOccurred, this, [&](QSerialPort::SerialPortError error) {
        errors << int(error);
        // Between the failure and the close, the line takes nothing more.
        if (sendAfterFailure.isEmpty() && port.Open())
            sendAfterFailure = errorOf([&] { port.SendText("!"); });
    });

    // Handed over without waiting; the system refuses it afterwards.
    QCOMPARE(errorOf([&] { port.SendText("?"); }), QString());
    QTRY_COMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!port.Open());
    // value(0) gives 0 for an empty list, which is NoError and matches no row, so a missing error
    // fails the check without reading past the end.
    QCOMPARE(errors.value(0), reported);
    // The text ends with the system's own reason, so the operator sees why the write failed and
    // not only that it did.
    QCOMPARE(sendAfterFailure, QStringLiteral("Echec de l'écriture sur le port : %1")
                                   .arg(QString::fromLocal8Bit(std::strerror(reason))));
    // Neither the "?" that was refused nor the "!" sent after it has reached the beacon.
    QCOMPARE(m_beacons->a().received(), QByteArray());
    QCOMPARE(errorOf([&] { port.SendText("?"); }), QStringLiteral("ie_NOpen - device not open"));
}

void TestSerialLine::statusLightPaints_data()
{
    QTest::addColumn<bool>("lit");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("lit") << true << QColor(0, 255, 0);
    QTest::newRow("not lit") << false << QColor(0, 128, 0);
}

void TestSerialLine::statusLightPaints()
{
    QFETCH(bool, lit);
    QFETCH(QColor, fill);
    TApdStatusLight light;
    light.setLit(lit);
    // The points below rest on this size: on each axis 0 and 12 are the edges and 6 is the middle.
    QCOMPARE(light.size(), QSize(13, 13));
    const QImage image = light.grab().toImage();
    QCOMPARE(image.pixelColor(6, 6), fill);
    // White on the left and top, grey on the right and bottom: the frame stays the same whether
    // the light is lit or not.
    QCOMPARE(image.pixelColor(0, 6), QColor(Qt::white));
    QCOMPARE(image.pixelColor(6, 0), QColor(Qt::white));
    QCOMPARE(image.pixelColor(12, 6), QColor(128, 128, 128));
    QCOMPARE(image.pixelColor(6, 12), QColor(128, 128, 128));
}

int main(int argc, char **argv)
{
    // This program can also be started to hold a line, in place of running the tests. A result of
    // 0 or more is then its exit code, and a negative one means an ordinary run. The question
    // comes before the application object and the tests, which is why main() is written out here.
    if (const int held = runLineHolderIfAsked(argc, argv); held >= 0)
        return held;
    QApplication app(argc, argv);
    TestSerialLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serialline.moc"
