// SPDX-License-Identifier: MIT
#include "app/fieldmenu/streamitem.h"

#include "app/dialogs/streamdialog.h"
#include "app/errorhold.h"
#include "base/errors.h"
#include "base/firstfailure.h"
#include "base/guard.h"
#include "settings/streamsetting.h"
#include "tracking/positionstream.h"
#include "tracking/trackingstage.h"

#include <QAction>
#include <QDateTime>

#include <utility>

namespace {
const QString StartText = QStringLiteral("Diffuser les positions…");
const QString StopText = QStringLiteral("Arrêter la diffusion (%1)");
const QString FailedStatus = QStringLiteral("Diffusion vers %1 impossible : %2");
} // namespace

TStreamItem::TStreamItem(TRzRegIniFile &store, TErrorHold &errors, QWidget &window,
                         TTrackingStage &stage, std::function<void(const QString &)> showStatus,
                         QObject *parent)
    : QObject(parent), m_errors(errors), m_window(window), m_setting(new TStreamSetting(store)),
      m_stream(new TPositionStream(this)), m_action(new QAction(StartText, this)),
      m_showStatus(std::move(showStatus))
{
    m_stream->setObjectName(QStringLiteral("PositionStream"));
    m_action->setObjectName(QStringLiteral("actStream"));
    connect(m_action, &QAction::triggered, this, [this] { m_errors.run([this] { toggle(); }); });
    connect(&stage, &TTrackingStage::tracked, this,
            [this](const TTrackedReading &reading) { guard::run([&] { send(reading); }); });
    connect(m_stream, &TPositionStream::destinationReady, this,
            [this] { m_errors.run([this] { destinationReady(); }); });
    connect(m_stream, &TPositionStream::destinationFailed, this,
            [this](const QString &reason) { m_errors.run([&] { destinationFailed(reason); }); });
    connect(m_stream, &TPositionStream::sendFailed, this, [this](const QString &reason) {
        guard::run([&] {
            m_showStatus(
                FailedStatus.arg(destinationText(m_stream->host(), m_stream->port()), reason));
        });
    });
}

TStreamItem::~TStreamItem()
{
    delete m_setting;
}

void TStreamItem::load()
{
    // A value that cannot be read is reported once the stream runs on the
    // others, its default standing for it.
    TFirstFailure unreadable;
    unreadable.run([this] { m_setting->target(); });
    const TStreamTarget target = m_setting->target();
    if (target.on)
        start(target.host, target.port, false);
    unreadable.raise();
}

void TStreamItem::toggle()
{
    if (m_on) {
        stop();
        return;
    }
    const TStreamTarget target = m_setting->target();
    auto *dialog = new TStreamDialog(m_window, target.host, target.port);
    connect(dialog, &TStreamDialog::chosen, this, [this](const QString &host, quint16 port) {
        m_errors.run([&] { start(host, port, true); });
    });
}

void TStreamItem::start(const QString &host, quint16 port, bool keep)
{
    // A host that cannot be used raises before anything changes.
    m_stream->setDestination(host, port);
    // Started again, the stream counts its datagrams from 1.
    m_stream->restart();
    m_on = true;
    m_action->setText(StopText.arg(destinationText(host, port)));
    m_keepWhenReady = keep;
    if (!m_stream->resolving())
        destinationReady();
}

void TStreamItem::destinationReady()
{
    // Kept for the next start once it runs; a refused write only loses it
    // then.
    if (std::exchange(m_keepWhenReady, false))
        m_setting->setTarget({true, m_stream->host(), m_stream->port()});
}

void TStreamItem::destinationFailed(const QString &reason)
{
    // A name that cannot be looked up streams nowhere: the item offers the
    // stream again, and the settings keep what they held. Once stopped, it
    // was no longer asked for.
    if (!m_on)
        return;
    m_keepWhenReady = false;
    m_on = false;
    m_action->setText(StartText);
    throw EAppError(reason);
}

void TStreamItem::stop()
{
    m_keepWhenReady = false;
    m_on = false;
    m_action->setText(StartText);
    TStreamTarget target = m_setting->target();
    target.on = false;
    m_setting->setTarget(target);
}

void TStreamItem::send(const TTrackedReading &reading)
{
    // A stopped reading is no reading: the operator ended it.
    if (!m_on || reading.placed.reading.end == TReadingEnd::Stopped)
        return;
    m_stream->send(reading, QDateTime::currentMSecsSinceEpoch());
}
