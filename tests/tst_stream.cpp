// SPDX-License-Identifier: MIT
// The live stream of positions: real datagrams on the loopback, read back as
// JSON and held against the position log's line of the same reading.
#include "base/errors.h"
#include "tracking/positionstream.h"
#include "tracking/streamrecord.h"
#include "tracking/trackedreading.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(TTrackedReading)

namespace {

// 2025-12-17 10:20:00.123 UTC: the wall clock at the readings' end.
constexpr qint64 NowMs = 1765966800123;

// Both beacons answered: A after 21.3 ms, B after 47.6 ms, the reading
// ending 50 ms after it started.
TTrackedReading rawReading()
{
    TTrackedReading tracked;
    TReading &reading = tracked.placed.reading;
    reading.angleA = 100;
    reading.angleB = 67;
    reading.replyMsA = 21.3;
    reading.replyMsB = 47.6;
    reading.startedTenths = 10000;
    reading.endedTenths = 10500;
    tracked.placed.shown = true;
    tracked.placed.pixels = QPoint(200, -3);
    tracked.placed.mm = QPointF(1500.04, -12.26);
    return tracked;
}

TTrackEstimate estimateAt(qint64 tenths)
{
    TTrackEstimate estimate;
    estimate.atTenths = tenths;
    estimate.positionMm = QPointF(1502.34, -10.05);
    estimate.velocityMmS = QPointF(250.06, -0.04);
    estimate.covXX = 12.5;
    estimate.covXY = -0.25;
    estimate.covYY = 9.75;
    return estimate;
}

TTrackedReading trackedReading()
{
    TTrackedReading tracked = rawReading();
    tracked.tracking = true;
    tracked.step.estimate = estimateAt(10476);
    tracked.rejectedTotal = 2;
    return tracked;
}

// A JSON value as the position log writes it: empty for null, numbers with
// one decimal, angle bytes whole.
QString asLogged(const QJsonValue &value, bool whole = false)
{
    if (value.isNull())
        return QString();
    return whole ? QString::number(value.toInt()) : QString::number(value.toDouble(), 'f', 1);
}

} // namespace

class TestStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void datagramAgreesWithTheLog_data();
    void datagramAgreesWithTheLog();
    void keysInTheirOrder();
    void destinations_data();
    void destinations();
    void nameLookedUpWithoutWaiting();
    void failedSendSaidOnce();
    void unusableHost_data();
    void unusableHost();

private:
    // The next datagram the receiver takes.
    QByteArray received();

    std::unique_ptr<QUdpSocket> m_receiver;
};

void TestStream::init()
{
    m_receiver = std::make_unique<QUdpSocket>();
    // Both families, so that a name that resolves to either one is heard.
    QVERIFY(m_receiver->bind(QHostAddress::Any, 0));
}

void TestStream::cleanup()
{
    m_receiver.reset();
}

QByteArray TestStream::received()
{
    if (!QTest::qWaitFor([this] { return m_receiver->hasPendingDatagrams(); }))
        return QByteArray();
    return m_receiver->receiveDatagram().data();
}

void TestStream::datagramAgreesWithTheLog_data()
{
    QTest::addColumn<TTrackedReading>("reading");
    QTest::addColumn<QString>("status");
    // How long before the reading's end the position stood, in ms.
    QTest::addColumn<qint64>("agoMs");

    // The middle of the two angles: 1000.0 + (21.3 + 47.6) / 2 ms, so
    // 15.6 ms before the end, whole milliseconds kept.
    QTest::newRow("raw") << rawReading() << "ok" << qint64(15);
    TTrackedReading silentB = rawReading();
    silentB.placed.reading.angleB.reset();
    silentB.placed.reading.replyMsB.reset();
    silentB.placed.reading.end = TReadingEnd::Deadline;
    silentB.placed.pixels.reset();
    silentB.placed.mm.reset();
    // Only A's angle says when: 1021.3 ms.
    QTest::newRow("raw, B silent") << silentB << "timeout" << qint64(28);
    // The tracker's estimate describes the moment of its last angle, B's.
    QTest::newRow("tracked") << trackedReading() << "ok" << qint64(2);
    TTrackedReading rejected = trackedReading();
    rejected.step.rejectedNow = 1;
    QTest::newRow("tracked, an angle rejected") << rejected << "rejected" << qint64(2);
    TTrackedReading restarted = trackedReading();
    restarted.step.restarted = true;
    restarted.step.estimate = estimateAt(10344);
    QTest::newRow("tracker restarted") << restarted << "restarted" << qint64(15);
    // Before its first position the tracker has nothing to say: the raw
    // position goes out, with no velocity.
    TTrackedReading waiting = trackedReading();
    waiting.step.estimate.reset();
    QTest::newRow("tracker without an estimate") << waiting << "timeout" << qint64(15);
}

void TestStream::datagramAgreesWithTheLog()
{
    QFETCH(TTrackedReading, reading);
    QFETCH(QString, status);
    QFETCH(qint64, agoMs);

    TPositionStream stream;
    QSignalSpy failures(&stream, &TPositionStream::sendFailed);
    stream.setDestination(QStringLiteral("127.0.0.1"), m_receiver->localPort());
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    stream.send(reading, NowMs);
    stream.send(reading, NowMs + 50);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const QByteArray first = received();
    const QByteArray second = received();
    QVERIFY(first.endsWith("}\n"));
    QCOMPARE(first.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(first, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.value(QLatin1String("v")).toInt(), StreamFormatVersion);
    QCOMPARE(object.value(QLatin1String("seq")).toInt(), 1);
    QCOMPARE(QJsonDocument::fromJson(second).object().value(QLatin1String("seq")).toInt(), 2);
    QCOMPARE(std::llround(object.value(QLatin1String("timestamp")).toDouble() * 1000.0),
             NowMs - agoMs);
    const qint64 sent = std::llround(object.value(QLatin1String("sent")).toDouble() * 1000.0);
    QVERIFY(sent >= before && sent <= after);
    QCOMPARE(object.value(QLatin1String("status")).toString(), status);

    // Field by field against the log's line for the same reading.
    const QStringList logged =
        QString::fromUtf8(positionLogLine(QDateTime::currentDateTime(), reading).trimmed())
            .split(QLatin1Char(','));
    QCOMPARE(logged.size(), 16);
    const QJsonObject raw = object.value(QLatin1String("raw")).toObject();
    QCOMPARE(asLogged(raw.value(QLatin1String("a")), true), logged[1]);
    QCOMPARE(asLogged(raw.value(QLatin1String("b")), true), logged[2]);
    QCOMPARE(asLogged(raw.value(QLatin1String("x_mm"))), logged[7]);
    QCOMPARE(asLogged(raw.value(QLatin1String("y_mm"))), logged[8]);
    QCOMPARE(asLogged(raw.value(QLatin1String("t_a_ms"))), logged[9]);
    QCOMPARE(asLogged(raw.value(QLatin1String("t_b_ms"))), logged[10]);
    const bool filtered = !logged[11].isEmpty();
    QCOMPARE(asLogged(object.value(QLatin1String("x_mm"))), filtered ? logged[11] : logged[7]);
    QCOMPARE(asLogged(object.value(QLatin1String("y_mm"))), filtered ? logged[12] : logged[8]);
    QCOMPARE(asLogged(object.value(QLatin1String("vx_mm_s"))), logged[13]);
    QCOMPARE(asLogged(object.value(QLatin1String("vy_mm_s"))), logged[14]);
    for (const char *key : {"cov_xx", "cov_xy", "cov_yy"})
        QCOMPARE(object.value(QLatin1String(key)).isNull(), !filtered);
    if (filtered)
        QCOMPARE(object.value(QLatin1String("cov_xy")).toDouble(), -0.25);
    QCOMPARE(failures.count(), 0);
    QCOMPARE(stream.sentCount(), quint64(2));
}

void TestStream::keysInTheirOrder()
{
    TPositionStream stream;
    stream.setDestination(QStringLiteral("127.0.0.1"), m_receiver->localPort());
    stream.send(trackedReading(), NowMs);
    const QByteArray datagram = received();
    // A reader of the raw text finds the keys where it expects them.
    QVERIFY2(datagram.startsWith("{\"v\":1,\"seq\":1,\"timestamp\":1765966800.121,\"sent\":"),
             datagram.constData());
    qsizetype at = 0;
    for (const char *key : {"\"x_mm\"", "\"y_mm\"", "\"vx_mm_s\"", "\"vy_mm_s\"", "\"cov_xx\"",
                            "\"cov_xy\"", "\"cov_yy\"", "\"raw\":{\"a\":100,\"b\":67,",
                            "\"x_mm\":1500.0,\"y_mm\":-12.3,\"t_a_ms\":21.3,\"t_b_ms\":47.6}",
                            "\"status\":\"ok\"}\n"}) {
        const qsizetype found = datagram.indexOf(key, at);
        QVERIFY2(found >= at, key);
        at = found;
    }
    // A velocity that rounds to zero is no "-0.0".
    QVERIFY2(datagram.contains("\"vx_mm_s\":250.1,\"vy_mm_s\":0.0,"), datagram.constData());
}

void TestStream::destinations_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("shown");

    QTest::newRow("IPv4") << "127.0.0.1"
                          << "127.0.0.1";
    QTest::newRow("IPv6") << "::1"
                          << "::1";
    // Looked up through the system's hosts file, never a name server.
    QTest::newRow("name") << "localhost"
                          << "localhost";
    QTest::newRow("spaces around") << " 127.0.0.1 "
                                   << "127.0.0.1";
}

void TestStream::destinations()
{
    QFETCH(QString, host);
    QFETCH(QString, shown);

    TPositionStream stream;
    QSignalSpy ready(&stream, &TPositionStream::destinationReady);
    stream.setDestination(host, m_receiver->localPort());
    QCOMPARE(stream.host(), shown);
    QCOMPARE(stream.port(), m_receiver->localPort());
    if (stream.resolving())
        QVERIFY(ready.wait());
    stream.send(rawReading(), NowMs);
    QVERIFY(received().startsWith("{\"v\":1,\"seq\":1,"));
    // A new destination takes the next datagram, with the count going on.
    stream.setDestination(QStringLiteral("127.0.0.1"), m_receiver->localPort());
    stream.send(rawReading(), NowMs);
    QVERIFY(received().startsWith("{\"v\":1,\"seq\":2,"));
}

void TestStream::nameLookedUpWithoutWaiting()
{
    TPositionStream stream;
    QSignalSpy ready(&stream, &TPositionStream::destinationReady);
    QSignalSpy failed(&stream, &TPositionStream::destinationFailed);
    stream.setDestination(QStringLiteral("localhost"), m_receiver->localPort());
    // The address comes through the event loop, not while the caller waits;
    // a reading of meanwhile is dropped, not held.
    QVERIFY(stream.resolving());
    QCOMPARE(ready.count(), 0);
    stream.send(rawReading(), NowMs);
    QCOMPARE(stream.sentCount(), quint64(0));
    QVERIFY(ready.wait());
    QVERIFY(!stream.resolving());
    QCOMPARE(failed.count(), 0);
    stream.send(rawReading(), NowMs);
    QVERIFY(received().startsWith("{\"v\":1,\"seq\":1,"));
    QVERIFY(!m_receiver->hasPendingDatagrams());

    // A numeric address given while a name is looked up takes over at
    // once; the name's late answer changes nothing.
    stream.setDestination(QStringLiteral("localhost"), 9);
    stream.setDestination(QStringLiteral("127.0.0.1"), m_receiver->localPort());
    QVERIFY(!stream.resolving());
    stream.send(rawReading(), NowMs);
    QVERIFY(received().startsWith("{\"v\":1,\"seq\":2,"));
    QCOMPARE(stream.host(), QStringLiteral("127.0.0.1"));
}

void TestStream::failedSendSaidOnce()
{
    TPositionStream stream;
    QSignalSpy failures(&stream, &TPositionStream::sendFailed);
    // An IPv4 address written as IPv6 goes out of an IPv6-only socket,
    // which the system refuses at every send, before any packet leaves.
    stream.setDestination(QStringLiteral("::ffff:127.0.0.1"), m_receiver->localPort());
    for (int i = 0; i < 3; ++i)
        stream.send(rawReading(), NowMs);
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.first().first().toString(),
             QStringLiteral("Impossible de diffuser les positions vers [::ffff:127.0.0.1]:%1 : "
                            "réseau injoignable")
                 .arg(m_receiver->localPort()));
    QCOMPARE(stream.sentCount(), quint64(3));

    // Once a send succeeds the stream is well again, and a later failure
    // is said anew.
    stream.setDestination(QStringLiteral("127.0.0.1"), m_receiver->localPort());
    stream.send(rawReading(), NowMs);
    QVERIFY(received().startsWith("{\"v\":1,\"seq\":4,"));
    stream.setDestination(QStringLiteral("::ffff:127.0.0.1"), m_receiver->localPort());
    stream.send(rawReading(), NowMs);
    stream.send(rawReading(), NowMs);
    QCOMPARE(failures.count(), 2);
}

void TestStream::unusableHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << "  " << 9870
                           << "Aucun hôte n'est donné pour la diffusion des positions";
    // Names no resolver could take: refused before any look-up.
    QTest::newRow("spaces inside")
        << "poste de contrôle" << 9870 << "L'hôte de diffusion poste de contrôle est introuvable";
    QTest::newRow("bad characters")
        << "a_b!c" << 9870 << "L'hôte de diffusion a_b!c est introuvable";
    QTest::newRow("port 0") << "127.0.0.1" << 0 << "Le port 0 ne peut pas recevoir les positions";
}

void TestStream::unusableHost()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, message);

    TPositionStream stream;
    stream.setDestination(QStringLiteral("127.0.0.1"), m_receiver->localPort());
    try {
        stream.setDestination(host, quint16(port));
        QFAIL("no error raised");
    } catch (const EAppError &e) {
        QCOMPARE(e.message(), message);
    }
    // The destination before stands.
    QCOMPARE(stream.host(), QStringLiteral("127.0.0.1"));
    stream.send(rawReading(), NowMs);
    QVERIFY(!received().isEmpty());
}

QTEST_GUILESS_MAIN(TestStream)

#include "tst_stream.moc"
