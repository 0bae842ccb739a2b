// SPDX-License-Identifier: MIT
#include "cli/livereading.h"

#include "base/guard.h"
#include "base/protocol.h"
#include "cli/clisettings.h"
#include "link/TApdComPort.h"
#include "link/TBeaconLink.h"
#include "link/TPositionReader.h"
#include "link/readingpace.h"

namespace {
// The two lines as TBeaconLink numbers them when the command line names
// their devices.
constexpr int SlotA = 1;
constexpr int SlotB = 2;
// How often the stop commands' leaving is checked, and for how long at most:
// a line that takes no more bytes must not hold the end back.
constexpr int DrainCheckMs = 10;
constexpr int MostDrainMs = 1000;
} // namespace

TLiveReading::TLiveReading(TCliSettings &settings, QString deviceA, QString deviceB, bool init,
                           QObject *parent)
    : TReadingSource(parent), m_settings(settings), m_deviceA(std::move(deviceA)),
      m_deviceB(std::move(deviceB)), m_init(init)
{
    m_link = new TBeaconLink(
        m_log, [this](int number) { return deviceOf(number); }, this);
    m_reader = new TPositionReader(m_link->lineA(), m_link->lineB(), m_log, this);
    // A tick must never come sooner than its period, as in the window.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { guard::run([this] { tick(); }); });
    m_drain.setInterval(DrainCheckMs);
    connect(&m_drain, &QTimer::timeout, this, [this] { guard::run([this] { closeOnceSent(); }); });
    connect(m_link, &TBeaconLink::lineLost, this, [this](const QString &letter) {
        guard::run([&] {
            Q_EMIT lineFailed(lineLostText(letter));
            stop();
        });
    });
}

TLiveReading::~TLiveReading() = default;

QString TLiveReading::deviceOf(int number)
{
    if (m_deviceA.isEmpty() && m_deviceB.isEmpty())
        return m_settings.devicePathOf(number);
    const QString &given = number == SlotA ? m_deviceA : m_deviceB;
    if (!given.isEmpty())
        return given;
    return m_settings.devicePathOf(number == SlotA ? m_settings.lineNumberA()
                                                   : m_settings.lineNumberB());
}

void TLiveReading::start()
{
    try {
        if (m_deviceA.isEmpty() && m_deviceB.isEmpty())
            m_link->open(m_settings.lineNumberA(), m_settings.lineNumberB());
        else
            m_link->open(SlotA, SlotB);
        if (m_init) {
            m_link->SendCommand(m_link->portA(), QByteArray(protocol::InitText));
            m_link->SendCommand(m_link->portB(), QByteArray(protocol::InitText));
            m_link->SendCommand(m_link->portA(), QByteArray(protocol::StartSweepA));
            m_link->SendCommand(m_link->portB(), QByteArray(protocol::StartSweepB));
        }
    } catch (...) {
        // A stays open while B fails, or a command found a line that takes
        // no bytes: both lines go, as the window closes them.
        try {
            m_link->close();
        } catch (const std::exception &) {
        }
        throw;
    }
    m_reader->setReadingClock(TReadingClock::live());
    const int periodMs = m_settings.periodMs();
    m_reader->setDeadlineMs(readingDeadlineMs(periodMs));
    m_timer.setInterval(periodMs);
    m_timer.start();
    // The first reading at once, as automatic reading starts.
    QTimer::singleShot(0, this, [this] { guard::run([this] { tick(); }); });
}

void TLiveReading::tick()
{
    if (m_stopping)
        return;
    // The next tick counts from this one, so a late tick is not followed by
    // an early one.
    m_timer.start();
    // A tick that falls while a reading waits is lost.
    if (m_reader->reading())
        return;
    std::optional<TReading> reading;
    try {
        reading = m_reader->read();
    } catch (const EAppError &e) {
        // The request could not be sent: the line has failed.
        Q_EMIT lineFailed(e.message());
        stop();
        return;
    }
    if (reading)
        Q_EMIT readingTaken(*reading);
    if (m_stopping)
        finish();
}

void TLiveReading::stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    m_timer.stop();
    // The reading in progress returns first, and its tick finishes.
    if (m_reader->reading())
        m_reader->requestStop();
    else
        QTimer::singleShot(0, this, [this] { guard::run([this] { finish(); }); });
}

void TLiveReading::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    stopSweeping();
    m_drainDeadline = QDeadlineTimer(MostDrainMs);
    closeOnceSent();
}

void TLiveReading::stopSweeping()
{
    if (!m_init || !m_link->active())
        return;
    try {
        m_link->SendCommand(m_link->portA(), QByteArray(protocol::StopSweep));
        m_link->SendCommand(m_link->portB(), QByteArray(protocol::StopSweep));
    } catch (const EAppError &e) {
        Q_EMIT note(e.message());
    }
}

void TLiveReading::closeOnceSent()
{
    const bool waiting = m_link->portA()->OutBuffUsed() > 0 || m_link->portB()->OutBuffUsed() > 0;
    if (waiting && !m_drainDeadline.hasExpired()) {
        m_drain.start();
        return;
    }
    m_drain.stop();
    try {
        m_link->close();
    } catch (const EAppError &e) {
        Q_EMIT note(e.message());
    }
    Q_EMIT ended();
}
