// SPDX-License-Identifier: MIT
#include "link/replycollector.h"

#include <QTest>

#include <optional>

// Feeds bytes one at a time to a TBeaconReply and checks its state: 0xFF sets the end marker,
// while another byte replaces the angle held, even after the marker. Each data row runs against a
// fresh reply, and a separate case checks that clear() drops both marker and angle.
Q_DECLARE_METATYPE(std::optional<quint8>)

class TestProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replyCollects_data();
    void replyCollects();
    void clearForgetsTheReply();
};

void TestProtocol::replyCollects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<std::optional<quint8>>("angle");

    QTest::newRow("nothing yet") << QByteArray() << false << std::optional<quint8>();
    QTest::newRow("last angle wins")
        << QByteArray("\x64\x65\xFF") << true << std::optional<quint8>(0x65);
    QTest::newRow("end marker alone") << QByteArray("\xFF") << true << std::optional<quint8>();
    QTest::newRow("10, 20, end") << QByteArray("\x0A\x14\xFF") << true << std::optional<quint8>(20);
    QTest::newRow("angle after the end marker replaces")
        << QByteArray("\x30\xFF\x31") << true << std::optional<quint8>(0x31);
    // The explicit length is needed: without it the array would end at the null byte and the row
    // would feed nothing.
    QTest::newRow("zero is an angle")
        << QByteArray("\x00\xFF", 2) << true << std::optional<quint8>(0);
    QTest::newRow("largest angle") << QByteArray("\xFE") << false << std::optional<quint8>(0xFE);
    QTest::newRow("second end marker keeps the angle")
        << QByteArray("\x40\xFF\xFF") << true << std::optional<quint8>(0x40);
}

void TestProtocol::replyCollects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    QFETCH(std::optional<quint8>, angle);
    TBeaconReply reply;
    // Where char is signed, 0xFF is held as -1; the cast turns it back into 255.
    for (const char byte : std::as_const(bytes))
        reply.take(quint8(byte));
    QCOMPARE(reply.endSeen(), complete);
    QCOMPARE(reply.angleReceived(), angle.has_value());
    QCOMPARE(reply.receivedAngle(), angle);
    // An empty optional must not be dereferenced, so rows without an angle stop here.
    if (angle)
        QCOMPARE(reply.angle(), *angle);
}

void TestProtocol::clearForgetsTheReply()
{
    TBeaconReply reply;
    reply.take(0x22);
    reply.take(0xFF);
    reply.clear();
    QVERIFY(!reply.endSeen());
    QVERIFY(!reply.angleReceived());
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
