// SPDX-License-Identifier: MIT
#include "cli/clisurvey.h"

#include "base/filewriter.h"
#include "base/guard.h"
#include "base/inouterror.h"
#include "cli/clireport.h"
#include "cli/clisettings.h"
#include "cli/designfield.h"
#include "cli/exitcodes.h"
#include "cli/linesink.h"
#include "cli/replayreading.h"
#include "positioning/readingfeed.h"
#include "survey/surveymarks.h"
#include "survey/surveypoints.h"
#include "survey/surveyreport.h"

namespace {
const QString PointsUnreadable = QStringLiteral("Impossible de lire le fichier des points %1 : %2");
const QString PointsTooLarge =
    QStringLiteral("Le fichier des points %1 est trop grand pour un relevé");
const QString NoMark = QStringLiteral(
    "La session %1 ne marque aucun point mesuré : elle n'a pas été enregistrée pendant un relevé");

// Reads and parses the points, turning read and parse failures alike into an EAppError that names
// the file.
std::vector<QPointF> readPointsFile(const QString &path)
{
    QByteArray bytes;
    try {
        // One byte over the limit is asked for: a file exactly at the limit passes, while a longer
        // one shows itself without being read whole.
        bytes = readFileHead(path, MostSurveyFileBytes + 1);
    } catch (const EInOutError &e) {
        // Both values go in one arg() call, so a "%2" within the path is not taken for the place
        // of the reason.
        throw EAppError(PointsUnreadable.arg(path, e.message()));
    }
    if (bytes.size() > MostSurveyFileBytes)
        throw EAppError(PointsTooLarge.arg(path));
    try {
        return loadSurveyPoints(bytes);
    } catch (const EAppError &e) {
        throw EAppError(PointsUnreadable.arg(path, e.message()));
    }
}
} // namespace

// A survey has no live source: the session is replayed through the feed, its readings and marks
// gather in m_marks, and ended() writes the figures computed from them.
TCliSurvey::TCliSurvey(const TCliArguments &arguments, QObject *parent)
    : TCliTask(cliexit::BadArguments, parent), m_arguments(arguments),
      m_settings(std::make_unique<TCliSettings>(
          m_arguments, [](const QString &message) { reportError(message); }))
{}

TCliSurvey::~TCliSurvey() = default;

// Errors from the points file or the session's load are not caught here and leave prepare(),
// before the output is opened.
void TCliSurvey::prepare()
{
    m_settings->readAll();
    m_marks = std::make_unique<TSurveyMarks>(
        m_arguments.points.isEmpty() ? std::vector<QPointF>{} : readPointsFile(m_arguments.points));
    // The geometry the window surveyed under: the calibration in force, or
    // the beacons at the table's corners.
    TSurveyGeometry geometry;
    // value_or() evaluates its argument either way, so the distance is read even when a
    // calibration is in force.
    geometry.poses = m_settings->calibratedPoses().value_or(nominalPoses(m_settings->distanceMm()));
    m_marks->model().setGeometry(geometry);

    m_replay = new TReplayReading(m_arguments.session, TSessionPlayer::Speed::Fastest, this);
    m_replay->load();

    m_feed = new TReadingFeed(*m_settings, this);
    m_feed->setFieldGeometry(DesignField);
    connect(m_feed, &TReadingFeed::published, this, [this](const TPlacedReading &placed) {
        guard::run([&] {
            if (const std::optional<TSurveyReading> reading = surveyReadingOf(placed))
                m_marks->take(*reading);
        });
    });
    connect(m_replay, &TReplayReading::marked, this, [this](const TSessionMark &mark) {
        guard::run([&] {
            try {
                m_marks->mark(mark);
            } catch (const EAppError &e) {
                fail(cliexit::BadArguments, e.message());
            }
        });
    });
    connect(m_replay, &TReplayReading::surveyClosed, this,
            [this] { guard::run([this] { m_marks->surveyClosed(); }); });
    connect(m_replay, &TReadingSource::readingTaken, this,
            [this](const TReading &reading) { guard::run([&] { publish(reading); }); });
    connect(m_replay, &TReadingSource::note, this,
            [](const QString &message) { guard::run([&] { reportError(message); }); });
    connect(m_replay, &TReadingSource::ended, this, [this] { guard::run([this] { ended(); }); });
    // Started last, once the feed and the marks are connected, so that no reading or mark goes by
    // unheard.
    m_replay->start();
}

void TCliSurvey::publish(const TReading &reading)
{
    try {
        m_feed->publish(reading);
    } catch (const EAppError &) {
        // Published all the same: a reading that placed nothing counts
        // against the point's availability, as in the window.
    }
}

void TCliSurvey::stop()
{
    // Null until prepare() has read the settings and the points.
    if (m_replay)
        m_replay->stop();
}

void TCliSurvey::ended()
{
    // After a failure, such as a mark refused, no figures are written and the run just finishes.
    if (!hasFailed()) {
        if (m_marks->markCount() == 0) {
            reportError(NoMark.arg(m_arguments.session));
            failed(cliexit::NoPosition);
        } else {
            writeFigures();
        }
    }
    // Done is handed over even after a failure, which fail() or failed() has been told of
    // beforehand.
    finish(cliexit::Done);
}

void TCliSurvey::writeFigures()
{
    // Built before the sink opens the output, so an error here leaves the output alone.
    const QByteArray report = surveyReportJson(m_marks->model().figures(), m_marks->numbers());
    try {
        TLineSink sink(m_arguments.output);
        sink.write(report);
        // Closing stays within the try: a write the system held back can still fail here, and must
        // count as a failed output.
        sink.close();
    } catch (const EOutputGone &) {
        failed(cliexit::OutputFailed);
    } catch (const EAppError &e) {
        reportError(e.message());
        failed(cliexit::OutputFailed);
    }
}
