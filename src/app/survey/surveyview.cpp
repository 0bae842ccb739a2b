// SPDX-License-Identifier: MIT
#include "app/survey/surveyview.h"

#include "app/errorhold.h"
#include "app/fieldmenu/baselinechoice.h"
#include "app/fieldmenu/fieldimage.h"
#include "app/precision/tablecalibration.h"
#include "app/survey/TSurveyPanel.h"
#include "app/survey/surveyexport.h"
#include "app/widgets/toolwindowparts.h"
#include "field/TShape.h"
#include "field/TTerrainPanel.h"
#include "positioning/readingfeed.h"
#include "positioning/surveymarks.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMouseEvent>

#include <cmath>

namespace {
const QString SurveyText = QStringLiteral("Relevé du terrain…");
const QString Legend = QStringLiteral("flèches et ellipses à 95 % × %1").arg(SurveyArrowScale);
// How near a point's cross a click picks it: the cross and a little more.
constexpr double ClickReachPx = 12.0;
} // namespace

TSurveyOverlay::Grade surveyGrade(const std::optional<double> &rmsErrorMm)
{
    if (!rmsErrorMm)
        return TSurveyOverlay::Grade::Unmeasured;
    if (*rmsErrorMm < SurveyGoodMm)
        return TSurveyOverlay::Grade::Good;
    if (*rmsErrorMm < SurveyFairMm)
        return TSurveyOverlay::Grade::Fair;
    return TSurveyOverlay::Grade::Poor;
}

TSurveyView::TSurveyView(TTerrainPanel &terrain, TShape &target, TBaselineChoice &baseline,
                         TTableCalibration &calibration, TRzRegIniFile &store, TErrorHold &errors,
                         QWidget &window, TReadingFeed &feed, QObject *parent)
    : QObject(parent), m_terrain(terrain), m_baseline(baseline), m_calibration(calibration),
      m_store(store), m_errors(errors), m_window(window), m_overlay(new TSurveyOverlay(&terrain)),
      m_action(new QAction(SurveyText, this))
{
    // Over the trail, under the target marker, so the marker shows on the
    // point it stands on.
    m_overlay->setObjectName(QStringLiteral("SurveyOverlay"));
    terrain.addOverlay(m_overlay);
    m_overlay->stackUnder(&target);
    m_overlay->hide();
    terrain.installEventFilter(this);

    m_action->setObjectName(QStringLiteral("actSurvey"));
    connect(m_action, &QAction::triggered, this, [this] { m_errors.run([this] { open(); }); });
    // Every reading that ran its course, live or played, placed or not: a
    // reading the operator stopped says nothing of the beacons.
    connect(&feed, &TReadingFeed::published, this, [this](const TPlacedReading &placed) {
        guard::run([&] {
            if (!m_panel)
                return;
            if (const std::optional<TSurveyReading> reading = surveyReadingOf(placed)) {
                m_takingPlayed = placed.reading.played;
                m_panel->takeReading(*reading);
                m_takingPlayed = false;
            }
        });
    });
}

void TSurveyView::open()
{
    if (m_panel) {
        // Already surveying: bring it back into sight, the survey goes on.
        m_panel->show();
        m_panel->raise();
        return;
    }
    auto *panel = new TSurveyPanel(m_store, m_errors, &m_window);
    m_panel = panel;
    connect(panel, &TSurveyPanel::changed, this, [this] { guard::run([this] { showOnField(); }); });
    // A recording keeps where a point starts among the bytes of its first
    // reading: a played reading left none there.
    connect(panel, &TSurveyPanel::pointStarted, this,
            [this](int index, QPointF trueMm, int readings) {
                guard::run([&] {
                    if (!m_takingPlayed)
                        emit pointStarted(index, trueMm, readings);
                });
            });
    connect(panel, &TSurveyPanel::closed, this, [this, panel] {
        guard::run([this, panel] {
            // The survey ends with its window; the next one starts empty.
            panel->deleteLater();
            m_panel = nullptr;
            m_overlay->clearMarks();
            m_overlay->hide();
        });
    });
    panel->setPictureWriter([this](const QString &folder) { writePictures(folder); });
    followTable();

    placeBeside(*panel, m_window);
    panel->show();
    m_overlay->show();
    showOnField();
}

void TSurveyView::setGeometry(const TFieldGeometry &geometry)
{
    m_geometry = geometry;
    if (m_panel)
        showOnField();
}

void TSurveyView::followTable()
{
    if (!m_panel)
        return;
    m_panel->setTableWidth(m_baseline.mm());
    TSurveyGeometry geometry;
    geometry.poses = m_calibration.poses();
    m_panel->setGeometry(geometry);
}

void TSurveyView::showOnField()
{
    if (!m_panel)
        return;
    const double scale = pixelsPerMm(m_geometry, m_baseline.mm());
    const QPointF origin(m_geometry.origin);
    const TSurveyFigures &figures = m_panel->figures();
    std::vector<TSurveyOverlay::Mark> marks;
    marks.reserve(figures.points.size());
    for (std::size_t i = 0; i < figures.points.size(); ++i) {
        const TSurveyPointFigures &point = figures.points[i];
        TSurveyOverlay::Mark mark;
        mark.truePx = origin + point.trueMm * scale;
        if (point.biasMm)
            mark.arrowHeadPx = mark.truePx + *point.biasMm * (SurveyArrowScale * scale);
        if (const std::optional<TSurveyEllipse> &ellipse = point.ellipse95)
            mark.ellipse = TSurveyOverlay::Ellipse{ellipse->semiMajorMm * SurveyArrowScale * scale,
                                                   ellipse->semiMinorMm * SurveyArrowScale * scale,
                                                   ellipse->angleDeg};
        mark.grade = surveyGrade(point.rmsErrorMm);
        mark.current = int(i) == m_panel->currentPoint();
        marks.push_back(mark);
    }
    m_overlay->setMarks(std::move(marks), Legend);
}

bool TSurveyView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_terrain || event->type() != QEvent::MouseButtonPress || !m_panel)
        return false;
    guard::run([&] {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() != Qt::LeftButton)
            return;
        const std::vector<TSurveyOverlay::Mark> &marks = m_overlay->marks();
        int nearest = -1;
        double nearestPx = ClickReachPx;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const QPointF off = marks[i].truePx - press->position();
            const double distance = std::hypot(off.x(), off.y());
            if (distance <= nearestPx) {
                nearest = int(i);
                nearestPx = distance;
            }
        }
        if (nearest >= 0)
            m_panel->choosePoint(nearest);
    });
    // The click goes on to the field: the grid and the precision window
    // read it too.
    return false;
}

void TSurveyView::writePictures(const QString &folder)
{
    const QString caption =
        QStringLiteral("%1 — Relevé du terrain — %2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                 Legend);
    const QDir dir(folder);
    writeFieldImage(dir.filePath(QStringLiteral("field.svg")), fieldSvg(m_terrain, caption));
    writeFieldImage(dir.filePath(QStringLiteral("field.png")),
                    pngBytes(fieldImage(m_terrain, caption)));
}
