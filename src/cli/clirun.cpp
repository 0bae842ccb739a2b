// SPDX-License-Identifier: MIT
#include "cli/clirun.h"

#include "base/guard.h"
#include "cli/clioutputs.h"
#include "cli/clireport.h"
#include "cli/clisettings.h"
#include "cli/designfield.h"
#include "cli/exitcodes.h"
#include "cli/livereading.h"
#include "cli/replayreading.h"
#include "cli/stopsignals.h"
#include "link/TBeaconLink.h"
#include "positioning/readingfeed.h"
#include "tracking/positionstream.h"
#include "tracking/trackingstage.h"

#include <algorithm>
#include <limits>
#include <utility>

// Carries readings from a beacon line or a recorded session to the outputs, and turns how that
// went into an exit code. prepare() builds the chain, at once or after the destination's name is
// looked up. From then on a reading passes from the source through publish() to the feed, and
// comes back from the tracking stage for the outputs to write. stop() asks the source to stop, and
// its ended signal leads to ended(), which closes the outputs and finishes. The settings refer to
// the member m_arguments, not the constructor's parameter, which may not outlive the call.
TCliRun::TCliRun(const TCliArguments &arguments, QObject *parent)
    : TCliTask(cliexit::LineFailed, parent), m_arguments(arguments),
      m_settings(std::make_unique<TCliSettings>(
          m_arguments, [](const QString &message) { reportError(message); }))
{
    m_duration.setSingleShot(true);
    connect(&m_duration, &QTimer::timeout, this,
            [this] { guard::run([this] { awaitDuration(); }); });
}

TCliRun::~TCliRun() = default;

void TCliRun::prepare()
{
    m_settings->readAll();
    m_signals = new TStopSignals(this);
    // Connected before the name lookup, so that a signal during it reaches stop() while m_running
    // is still false.
    connect(m_signals, &TStopSignals::received, this, [this] { guard::run([this] { stop(); }); });

    if (m_arguments.udp) {
        m_stream = new TPositionStream(this);
        try {
            m_stream->setDestination(m_arguments.udp->host, m_arguments.udp->port);
        } catch (const EAppError &e) {
            fail(cliexit::BadArguments, e.message());
            return;
        }
        connect(m_stream, &TPositionStream::sendFailed, this,
                [](const QString &reason) { guard::run([&] { reportError(reason); }); });
        // A name is looked up before anything is written or a line opened:
        // one that has no address is refused as a numeric one is.
        if (m_stream->resolving()) {
            connect(m_stream, &TPositionStream::destinationReady, this,
                    [this] { guard::run([this] { prepareReading(); }); });
            connect(m_stream, &TPositionStream::destinationFailed, this,
                    [this](const QString &reason) {
                        guard::run([&] { fail(cliexit::BadArguments, reason); });
                    });
            return;
        }
    }
    prepareReading();
}

void TCliRun::prepareReading()
{
    // Stopped while the name was looked up.
    if (m_ending)
        return;
    if (m_arguments.command == TCliCommand::Replay) {
        auto *replay = new TReplayReading(m_arguments.session, m_arguments.speed, this);
        m_source = replay;
        try {
            // Loaded before the outputs exist: a session that cannot be read is refused without
            // opening the output file or writing the CSV header.
            replay->load();
        } catch (const EAppError &e) {
            fail(cliexit::BadArguments, e.message());
            return;
        }
    } else {
        m_source = new TLiveReading(*m_settings, m_arguments.deviceA, m_arguments.deviceB,
                                    m_arguments.init, this);
    }

    try {
        m_outputs = new TCliOutputs(m_arguments, m_stream, this);
    } catch (const EAppError &e) {
        fail(cliexit::OutputFailed, e.message());
        return;
    }
    connect(m_outputs, &TCliOutputs::failed, this, [this](const QString &message) {
        guard::run([&] {
            // Nobody reads standard output any more: the run ends as if
            // interrupted.
            if (message.isEmpty())
                stop();
            else
                fail(cliexit::OutputFailed, message);
        });
    });

    m_feed = new TReadingFeed(*m_settings, this);
    m_feed->setFieldGeometry(DesignField);
    m_stage = new TTrackingStage(*m_feed, *m_settings, this);
    m_stage->setSettings(m_settings->trackerSettings());
    m_stage->setEnabled(m_settings->tracking());
    connect(m_stage, &TTrackingStage::tracked, this, [this](const TTrackedReading &reading) {
        guard::run([&] { m_outputs->take(reading); });
    });

    // The source is connected before start(), so that nothing it emits from there on is missed.
    connect(m_source, &TReadingSource::readingTaken, this,
            [this](const TReading &reading) { guard::run([&] { publish(reading); }); });
    connect(m_source, &TReadingSource::lineFailed, this, [this](const QString &message) {
        guard::run([&] { fail(cliexit::LineFailed, message); });
    });
    connect(m_source, &TReadingSource::note, this,
            [](const QString &message) { guard::run([&] { reportError(message); }); });
    connect(m_source, &TReadingSource::ended, this, [this] { guard::run([this] { ended(); }); });

    try {
        m_source->start();
    } catch (const ELineOpenError &e) {
        fail(cliexit::LineFailed, lineOpenFailureText(e));
        return;
    }
    // Set once start() has returned; until then stop() ends the run itself instead of asking the
    // source.
    m_running = true;
    if (m_arguments.durationMs) {
        // The duration counts from here, so a slow name lookup takes nothing from it.
        m_deadline.setRemainingTime(*m_arguments.durationMs);
        awaitDuration();
    }
}

void TCliRun::awaitDuration()
{
    const qint64 remainingMs = m_deadline.remainingTime();
    if (remainingMs <= 0) {
        stop();
        return;
    }
    // Thirty days are 2592000000 ms, above the int limit of 2147483647: the timer first waits that
    // limit, then comes back here for the remaining 444516353.
    constexpr qint64 LongestStepMs = std::numeric_limits<int>::max();
    m_duration.start(int(std::min(remainingMs, LongestStepMs)));
}

void TCliRun::publish(const TReading &reading)
{
    try {
        m_feed->publish(reading);
    } catch (const EAppError &e) {
        // A reading whose line failed ends the run; angles the triangulation
        // refuses are told, and the readings go on.
        if (reading.end == TReadingEnd::Failed)
            fail(cliexit::LineFailed, e.message());
        else
            reportError(e.message());
    }
    // Counts lines, not readings taken: with a count of 5, a reading that was not shown leaves
    // lines() as it was and the run goes on.
    if (m_arguments.count && m_outputs->lines() >= *m_arguments.count)
        stop();
}

void TCliRun::stop()
{
    m_duration.stop();
    if (m_running) {
        m_source->stop();
        return;
    }
    // Nothing runs yet (a name looked up) or it could not start: the run
    // ends once the event loop takes it up, having read nothing.
    if (std::exchange(m_ending, true))
        return;
    // Queued once: a second stop() finds m_ending set and returns above. The same flag keeps a
    // lookup that succeeds meanwhile from starting the reading.
    QTimer::singleShot(0, this, [this] { guard::run([this] { ended(); }); });
}

void TCliRun::ended()
{
    // No outputs exist when the run was stopped during the lookup; it then finishes with
    // NoPosition.
    if (m_outputs) {
        try {
            m_outputs->close();
        } catch (const EAppError &e) {
            reportError(e.message());
            failed(cliexit::OutputFailed);
        }
    }
    // One positioned line is enough for Done: ten lines without a position give NoPosition.
    finish(m_outputs && m_outputs->positions() > 0 ? cliexit::Done : cliexit::NoPosition);
}
