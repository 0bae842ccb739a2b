// SPDX-License-Identifier: MIT
#include "base/errors.h"
#include "link/TApdComPort.h"
#include "link/TApdSLController.h"
#include "link/TApdStatusLight.h"
#include "link/devicemap.h"
#include "support/lineholder.h"
#include "virtualbeacon.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSerialPort>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>

using beacons::VirtualBeaconPair;

namespace {

constexpr int LineA = 1;
constexpr int MissingLine = 5;
constexpr int PlainFileLine = 6;

QString errorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const ESerialError &e) {
        return e.message();
    }
    return {};
}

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

    void openAndCloseEvents();
    void failedOpening_data();
    void failedOpening();
    void lineHeldByAnotherProgram();
    void closedLineRefuses_data();
    void closedLineRefuses();
    void quietWhileClosing();

    void everyByteValuePassesBothWays();
    void closingDropsUnreadBytes();
    void outputBufferTooSmall();

    void txLightFlashesOnSend();
    void txLightStaysLitWhileBytesWait();
    void lostDeviceClosesTheLine();

    void statusLightPaints_data();
    void statusLightPaints();

private:
    void pointLine(int lineNumber, const QString &device);

    QTemporaryDir m_config;
    std::unique_ptr<VirtualBeaconPair> m_beacons;
};

void TestSerialLine::initTestCase()
{
    QVERIFY(m_config.isValid());
    // QSettings fixes its paths at first use: point them here before that.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QFile plain(m_config.filePath(QStringLiteral("plain-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    pointLine(MissingLine, m_config.filePath(QStringLiteral("no-such-device")));
    pointLine(PlainFileLine, plain.fileName());
}

void TestSerialLine::init()
{
    m_beacons = std::make_unique<VirtualBeaconPair>();
    pointLine(LineA, m_beacons->a().devicePath());
}

void TestSerialLine::cleanup()
{
    m_beacons.reset();
}

void TestSerialLine::pointLine(int lineNumber, const QString &device)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                       QStringLiteral("Orvela"));
    settings.setValue(QStringLiteral("ports/COM%1").arg(lineNumber), device);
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
    if (!stored.isNull())
        pointLine(lineNumber, stored);
    QCOMPARE(devicePathFor(lineNumber), device);
}

void TestSerialLine::openAndCloseEvents()
{
    TApdComPort port;
    port.setComNumber(LineA);
    QList<bool> openSeenByEvents;
    connect(&port, &TApdComPort::PortOpen, this, [&] { openSeenByEvents << port.Open(); });
    connect(&port, &TApdComPort::PortClose, this, [&] { openSeenByEvents << port.Open(); });

    port.setOpen(true);
    QVERIFY(port.Open());
    port.setOpen(true);
    QCOMPARE(openSeenByEvents, QList<bool>{true});

    port.setOpen(false);
    QVERIFY(!port.Open());
    port.setOpen(false);
    QCOMPARE(openSeenByEvents, (QList<bool>{true, false}));
}

void TestSerialLine::failedOpening_data()
{
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such device") << MissingLine << "ie_BadId - Specified comport doesn't exist";
    // A file is no terminal: the system's own text says so.
    QTest::newRow("not a terminal")
        << PlainFileLine << QString::fromLocal8Bit(std::strerror(ENOTTY));
}

void TestSerialLine::failedOpening()
{
    QFETCH(int, lineNumber);
    QFETCH(QString, message);
    TApdComPort port;
    port.setComNumber(lineNumber);
    QSignalSpy opened(&port, &TApdComPort::PortOpen);
    QCOMPARE(errorOf([&] { port.setOpen(true); }), message);
    QVERIFY(!port.Open());
    QCOMPARE(opened.count(), 0);
}

void TestSerialLine::lineHeldByAnotherProgram()
{
    LineHolder holder(m_beacons->a().devicePath());
    QVERIFY(holder.holding());

    TApdComPort port;
    port.setComNumber(LineA);
    QSignalSpy opened(&port, &TApdComPort::PortOpen);
    QCOMPARE(errorOf([&] { port.setOpen(true); }), QStringLiteral("ie_Open - device already open"));
    QVERIFY(!port.Open());
    QCOMPARE(opened.count(), 0);

    QVERIFY(holder.release());
    port.setOpen(true);
    QVERIFY(port.Open());
}

void TestSerialLine::closedLineRefuses_data()
{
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
    port.setComNumber(LineA);
    QCOMPARE(errorOf([&] { operation(port); }), QStringLiteral("ie_NOpen - device not open"));
    // Also once it has been open.
    port.setOpen(true);
    port.setOpen(false);
    QCOMPARE(errorOf([&] { operation(port); }), QStringLiteral("ie_NOpen - device not open"));
}

void TestSerialLine::quietWhileClosing()
{
    TApdComPort port;
    port.setComNumber(LineA);
    port.setOpen(true);
    m_beacons->a().sendRaw("\x10\x20");
    QTRY_VERIFY(port.ByteReady());

    QString errors;
    bool ready = true;
    quint8 byte = 0xAA;
    connect(&port, &TApdComPort::PortClose, this, [&] {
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
    port.setComNumber(LineA);
    port.setOpen(true);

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
    port.setComNumber(LineA);
    port.setOpen(true);
    m_beacons->a().sendRaw("\x01\x02\x03");
    QTRY_VERIFY(port.ByteReady());
    port.setOpen(false);
    port.setOpen(true);
    m_beacons->a().sendRaw("\x04");
    QTRY_VERIFY(port.ByteReady());
    QCOMPARE(port.ReadByte(), quint8(0x04));
}

void TestSerialLine::outputBufferTooSmall()
{
    TApdComPort port;
    port.setComNumber(LineA);
    port.setOpen(true);
    QSignalSpy sent(&port, &TApdComPort::TextSent);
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
    port.setComNumber(LineA);
    port.setOpen(true);
    TApdStatusLight light;
    TApdSLController controller(&port, &light);

    port.SendText("?");
    QVERIFY2(!light.Lit(), "a controller starts switched off");

    controller.setMonitoring(true);
    port.SendText("UUUUU");
    QVERIFY(light.Lit());
    QTRY_VERIFY(!light.Lit());

    port.SendText("?");
    QVERIFY(light.Lit());
    controller.setMonitoring(false);
    QVERIFY(!light.Lit());
}

void TestSerialLine::txLightStaysLitWhileBytesWait()
{
    TApdComPort port;
    port.setComNumber(LineA);
    port.setOpen(true);
    TApdStatusLight light;
    TApdSLController controller(&port, &light);
    controller.setMonitoring(true);
    auto *check = controller.findChild<QTimer *>(QStringLiteral("txCheck"));
    QVERIFY(check);

    // The beacon stops taking bytes: once the system's buffers are full,
    // bytes stay in the line's own transmit buffer.
    m_beacons->a().setReceiving(false);
    auto *serial = port.findChild<QSerialPort *>();
    QVERIFY(serial);
    const auto systemTakesMore = [serial] {
        pollfd line{int(serial->handle()), POLLOUT, 0};
        return ::poll(&line, 1, 0) == 1 && (line.revents & POLLOUT);
    };
    const QByteArray block(4096, 'z');
    qsizetype handed = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (port.OutBuffUsed() == 0) {
                port.SendText(block);
                handed += block.size();
            }
            return port.OutBuffUsed() > 0 && !systemTakesMore();
        }(),
        20000);

    QSignalSpy checks(check, &QTimer::timeout);
    QTRY_VERIFY(checks.count() >= 3);
    QVERIFY(light.Lit());

    m_beacons->a().setReceiving(true);
    QTRY_VERIFY_WITH_TIMEOUT(!light.Lit(), 20000);
    QCOMPARE(port.OutBuffUsed(), 0);
    QTRY_COMPARE(m_beacons->a().received().size(), handed);
}

void TestSerialLine::lostDeviceClosesTheLine()
{
    TApdComPort port;
    port.setComNumber(LineA);
    port.setOpen(true);
    auto *serial = port.findChild<QSerialPort *>();
    QVERIFY(serial);
    QSignalSpy closed(&port, &TApdComPort::PortClose);
    QSignalSpy lost(&port, &TApdComPort::LineLost);
    QSignalSpy errors(serial, &QSerialPort::errorOccurred);
    bool openWhenLost = true;
    connect(&port, &TApdComPort::LineLost, this, [&] { openWhenLost = port.Open(); });

    m_beacons->a().closeLine();
    QTRY_COMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!port.Open());
    QVERIFY(!openWhenLost);

    // A device that is gone must not keep the line busy with errors.
    const auto errorsAtClose = errors.count();
    QTest::qWait(200);
    QCOMPARE(errors.count(), errorsAtClose);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 1);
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
    QCOMPARE(light.size(), QSize(13, 13));
    const QImage image = light.grab().toImage();
    QCOMPARE(image.pixelColor(6, 6), fill);
    QCOMPARE(image.pixelColor(0, 6), QColor(Qt::white));
    QCOMPARE(image.pixelColor(6, 0), QColor(Qt::white));
    QCOMPARE(image.pixelColor(12, 6), QColor(128, 128, 128));
    QCOMPARE(image.pixelColor(6, 12), QColor(128, 128, 128));
}

int main(int argc, char **argv)
{
    if (const int held = runLineHolderIfAsked(argc, argv); held >= 0)
        return held;
    QApplication app(argc, argv);
    TestSerialLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serialline.moc"
