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
#include "survey/surveymarks.h"
#include "survey/surveymodel.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMouseEvent>

#include <cmath>
#include <utility>

namespace {
// Ties the survey's model, its tool window and the marks on the field together. Opening creates a
// model and a window that live as a pair until the window closes. Readings from the feed go to the
// model, whose signals then redraw every mark or just the ones concerned. Clicks on the field
// arrive through an event filter and go to the window as a choice of point.
const QString SurveyText = QStringLiteral("Relevé du terrain…");
const QString Legend = QStringLiteral("flèches et ellipses à 95 % × %1").arg(SurveyArrowScale);
// How near a point's cross a click picks it: the cross and a little more.
constexpr double ClickReachPx = 12.0;
} // namespace

TSurveyOverlay::Grade surveyGrade(const std::optional<double> &rmsErrorMm)
{
    if (!rmsErrorMm)
        return TSurveyOverlay::Grade::Unmeasured;
    // A value on a limit takes the worse grade: 9.9 mm is Good, 10 mm is Fair and 25 mm is Poor.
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
    // Lets eventFilter() see the field's mouse presses before the field handles them.
    terrain.installEventFilter(this);

    m_action->setObjectName(QStringLiteral("actSurvey"));
    // The window's constructor raises on a stored count it cannot read, so opening runs under the
    // error holder.
    connect(m_action, &QAction::triggered, this, [this] { m_errors.run([this] { open(); }); });
    // Every reading that ran its course, live or played, placed or not: a
    // reading the operator stopped says nothing of the beacons.
    connect(&feed, &TReadingFeed::published, this, [this](const TPlacedReading &placed) {
        guard::run([&] {
            // Readings go on being published with no survey open; they are dropped here.
            if (!m_model)
                return;
            if (const std::optional<TSurveyReading> reading = surveyReadingOf(placed)) {
                // Set before take(), so that the pointStarted handler in open() can tell a played
                // reading from a live one.
                m_takingPlayed = placed.reading.played;
                m_model->take(*reading);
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
    auto *model = new TSurveyModel(this);
    auto *panel = new TSurveyPanel(*model, m_store, m_errors, &m_window);
    // Kept only once both exist: if the window's constructor raises, m_panel stays null and the
    // next open() does not take the survey for a running one.
    m_model = model;
    m_panel = panel;
    // The field redraws what changed: a reading, its point's mark.
    connect(model, &TSurveyModel::pointsReset, this,
            [this] { guard::run([this] { showOnField(); }); });
    connect(model, &TSurveyModel::pointChanged, this,
            [this](int index) { guard::run([&] { showPoint(index); }); });
    connect(model, &TSurveyModel::currentChanged, this,
            [this] { guard::run([this] { showCurrent(); }); });
    // A recording keeps where a point starts among the bytes of its first
    // reading: a played reading left none there.
    connect(model, &TSurveyModel::pointStarted, this,
            [this](int index, QPointF trueMm, int readings) {
                guard::run([&] {
                    if (!m_takingPlayed)
                        emit pointStarted(index, trueMm, readings);
                });
            });
    connect(panel, &TSurveyPanel::closed, this, [this, panel, model] {
        guard::run([this, panel, model] {
            // A recording keeps that the point taking readings takes no
            // more.
            if (model->collecting())
                emit surveyClosed();
            // The survey ends with its window; the next one starts empty.
            panel->deleteLater();
            model->deleteLater();
            // The deletions wait for the event loop, since this runs inside the window's own
            // signal. The pointers are cleared now, so that a reading or a new open() arriving
            // before then does not reach the old pair.
            m_panel = nullptr;
            m_model = nullptr;
            m_ringed = -1;
            m_overlay->clearMarks();
            m_overlay->hide();
        });
    });
    panel->setPictureWriter([this](const QString &folder) { writePictures(folder); });
    // Comes after m_panel is set, since followTable() does nothing without it: it gives the new
    // window its table width and the model the beacons' poses.
    followTable();

    placeBeside(*panel, m_window);
    panel->show();
    m_overlay->show();
    // Anything the window's constructor put in the model came before the connections above, so the
    // first marks are drawn explicitly.
    showOnField();
}

void TSurveyView::setGeometry(const TFieldGeometry &geometry)
{
    // Kept even with no window open, so that a survey opened later is drawn with the current
    // geometry.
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
    m_model->setGeometry(geometry);
}

TSurveyOverlay::Mark TSurveyView::markOf(int index) const
{
    const double scale = pixelsPerMm(m_geometry, m_baseline.mm());
    const TSurveyPointFigures &point = m_model->pointFigures(index);
    TSurveyOverlay::Mark mark;
    // The origin is already in pixels, so only the point's offset is scaled: at 0.5 pixel per mm,
    // a point 1000 mm along x lies 500 pixels from the origin.
    mark.truePx = QPointF(m_geometry.origin) + point.trueMm * scale;
    // The bias is lengthened before it is added to the true place: at 0.5 pixel per mm, 4 mm along
    // x puts the head 4 × 10 × 0.5 = 20 pixels from the cross. The ellipse's axes take the same
    // factor, so the two can be compared; its angle needs none.
    if (point.biasMm)
        mark.arrowHeadPx = mark.truePx + *point.biasMm * (SurveyArrowScale * scale);
    if (const std::optional<TSurveyEllipse> &ellipse = point.ellipse95)
        mark.ellipse = TSurveyOverlay::Ellipse{ellipse->semiMajorMm * SurveyArrowScale * scale,
                                               ellipse->semiMinorMm * SurveyArrowScale * scale,
                                               ellipse->angleDeg};
    mark.grade = surveyGrade(point.rmsErrorMm);
    mark.current = index == m_model->currentPoint();
    return mark;
}

void TSurveyView::showOnField()
{
    if (!m_model)
        return;
    std::vector<TSurveyOverlay::Mark> marks;
    marks.reserve(std::size_t(m_model->pointCount()));
    for (int i = 0; i < m_model->pointCount(); ++i)
        marks.push_back(markOf(i));
    // Remembers which mark was just built as the current one, so that showCurrent() knows which to
    // redraw when the survey moves on.
    m_ringed = m_model->currentPoint();
    m_overlay->setMarks(std::move(marks), Legend);
}

void TSurveyView::showPoint(int index)
{
    // The index may be -1, when showCurrent() had no ringed point before, or past the end if the
    // points became fewer; neither has a mark to redraw.
    if (m_model && index >= 0 && index < m_model->pointCount())
        m_overlay->setMark(std::size_t(index), markOf(index));
}

void TSurveyView::showCurrent()
{
    if (!m_model)
        return;
    // Each mark carries its own current flag, so both the point left and the point reached are
    // rebuilt: moving from 3 to 4 redraws those two alone.
    const int was = std::exchange(m_ringed, m_model->currentPoint());
    if (was == m_ringed)
        return;
    showPoint(was);
    showPoint(m_ringed);
}

bool TSurveyView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_terrain || event->type() != QEvent::MouseButtonPress || !m_panel)
        return false;
    guard::run([&] {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() != Qt::LeftButton)
            return;
        // The press's position is relative to the field, in the same pixels as the marks, so the
        // two subtract directly.
        const std::vector<TSurveyOverlay::Mark> &marks = m_overlay->marks();
        int nearest = -1;
        double nearestPx = ClickReachPx;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const QPointF off = marks[i].truePx - press->position();
            const double distance = std::hypot(off.x(), off.y());
            // The reach shrinks to the best distance so far: with crosses 9 then 5 pixels away,
            // the second wins. A cross exactly 12 pixels away still counts, and of two at equal
            // distance the later one is taken.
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
    // One caption serves both pictures, so field.svg and field.png bear the same time and legend.
    const QString caption =
        QStringLiteral("%1 — Relevé du terrain — %2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                 Legend);
    const QDir dir(folder);
    writeFieldImage(dir.filePath(QStringLiteral("field.svg")), fieldSvg(m_terrain, caption));
    writeFieldImage(dir.filePath(QStringLiteral("field.png")),
                    pngBytes(fieldImage(m_terrain, caption)));
}
