// SPDX-License-Identifier: MIT
#include "app/precision/TPrecisionPanel.h"

#include "app/widgets/toolwindowparts.h"

#include "base/guard.h"
#include "positioning/precisiontext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Turns a run of readings into the lines of a tool window and passes the operator's input on as
// signals. Each change of the run, of a typed position or of a value handed in by a setter ends in
// refresh(), which rewrites the labels and the two conditional buttons from the current state. The
// run is shared with the caller and only referred to; poses, calibration and point count are
// copies the owner must keep up to date. The clipboard text is built by the same line helpers as
// the labels, so both say the same thing.
const QString Title = QStringLiteral("Précision");
const QString RestartText = QStringLiteral("Recommencer");
const QString CopyText = QStringLiteral("Copier");
const QString AddPointText = QStringLiteral("Ajouter le point");
const QString CalibrateText = QStringLiteral("Étalonner");
// Up to ten kilometres, to the micrometre; the sign for a target left of
// beacon A or behind the baseline.
const QString MillimetrePattern = QStringLiteral("-?[0-9]{0,7}([.,][0-9]{0,3})?");
constexpr int MillimetreFieldWidth = 70;

} // namespace

// Only a reference to the run is kept, so the run must outlive the panel. The widgets are children
// of the panel and go with it.
TPrecisionPanel::TPrecisionPanel(TPrecisionRun &run, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_run(run)
{
    setObjectName(QStringLiteral("PrecisionPanel"));
    setWindowTitle(Title);
    setAttribute(Qt::WA_ShowWithoutActivating);

    lblCount = toolWindowLine(this, "lblCount");
    lblMean = toolWindowLine(this, "lblMean");
    lblSd = toolWindowLine(this, "lblSd");
    lblExpected = toolWindowLine(this, "lblExpected");
    lblEllipse = toolWindowLine(this, "lblEllipse");
    lblAngles = toolWindowLine(this, "lblAngles");
    edTrueX = makeMillimetreField("edTrueX");
    edTrueY = makeMillimetreField("edTrueY");
    lblBias = toolWindowLine(this, "lblBias");
    btnAddPoint = toolWindowButton(this, "btnAddPoint", AddPointText);
    lblPoints = toolWindowLine(this, "lblPoints");
    btnCalibrate = toolWindowButton(this, "btnCalibrate", CalibrateText);
    lblBeaconA = toolWindowLine(this, "lblBeaconA");
    lblBeaconB = toolWindowLine(this, "lblBeaconB");
    lblResidual = toolWindowLine(this, "lblResidual");
    btnRestart = toolWindowButton(this, "btnRestart", RestartText);
    btnCopy = toolWindowButton(this, "btnCopy", CopyText);

    // The three row layouts have no parent yet; addLayout() below hands them to `lines`, which
    // belongs to the panel.
    auto *truePosition = new QHBoxLayout;
    truePosition->addWidget(new QLabel(QStringLiteral("Position réelle : x"), this));
    truePosition->addWidget(edTrueX);
    truePosition->addWidget(new QLabel(QStringLiteral("mm, y"), this));
    truePosition->addWidget(edTrueY);
    truePosition->addWidget(new QLabel(QStringLiteral("mm"), this));
    truePosition->addStretch();
    truePosition->addWidget(btnAddPoint);

    auto *calibration = new QHBoxLayout;
    calibration->addWidget(lblPoints);
    calibration->addStretch();
    calibration->addWidget(btnCalibrate);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRestart);
    buttons->addWidget(btnCopy);

    auto *lines = new QVBoxLayout(this);
    // The predicted spread comes fourth, right after the measured one. panelText() inserts its
    // line at index 3 to match, so a change of order here needs one there.
    for (QWidget *line : {lblCount, lblMean, lblSd, lblExpected, lblEllipse, lblAngles})
        lines->addWidget(line);
    lines->addLayout(truePosition);
    lines->addWidget(lblBias);
    lines->addLayout(calibration);
    for (QWidget *line : {lblBeaconA, lblBeaconB, lblResidual})
        lines->addWidget(line);
    lines->addLayout(buttons);
    // A window grown by a line that has gone again keeps its lines where
    // they were, the room below them.
    lines->addStretch();

    // Restarting forgets the readings; the true position stays, for the next
    // run at the same place.
    connect(btnRestart, &QPushButton::clicked, this,
            [this] { guard::run([this] { m_run.restart(); }); });
    // refresh() comes before changed(), so a listener that reads the panel finds it already in
    // step with the run.
    connect(&m_run, &TPrecisionRun::changed, this, [this] {
        guard::run([this] {
            refresh();
            emit changed();
        });
    });
    connect(btnAddPoint, &QPushButton::clicked, this,
            [this] { guard::run([this] { addPoint(); }); });
    connect(btnCalibrate, &QPushButton::clicked, this,
            [this] { guard::run([this] { emit calibrateRequested(); }); });
    connect(btnCopy, &QPushButton::clicked, this,
            [this] { guard::run([this] { QGuiApplication::clipboard()->setText(panelText()); }); });
    // textChanged also fires for text set by the program, unlike textEdited, so setTruePosition()
    // and the clearing in addPoint() update the bias and the buttons by this same path.
    for (QLineEdit *field : {edTrueX, edTrueY}) {
        connect(field, &QLineEdit::textChanged, this, [this] {
            guard::run([this] {
                refresh();
                emit changed();
            });
        });
    }
    // Nothing has fired yet: this first pass fills the labels, hides the lines that have no value
    // and sets which buttons are enabled.
    refresh();
}

QLineEdit *TPrecisionPanel::makeMillimetreField(const char *name)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(name));
    // The validator holds back typing only; setText() is not bound by it. It lets "1234,5" through
    // and stops an eighth digit before the separator, but an empty field or a lone "-" also
    // matches, so whether there is a number is settled when the text is parsed in
    // truePositionMm().
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(MillimetrePattern), field));
    field->setFixedWidth(MillimetreFieldWidth);
    // Not by Tab from elsewhere, only where the operator clicks.
    field->setFocusPolicy(Qt::ClickFocus);
    return field;
}

// Both coordinates or none: with x typed and y still empty there is no point, hence no bias line
// and no point to add.
std::optional<QPointF> TPrecisionPanel::truePositionMm() const
{
    const std::optional<double> x = millimetresFromText(edTrueX->text());
    const std::optional<double> y = millimetresFromText(edTrueY->text());
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

// Worked out from the single readings at each call, not from the summary, and never kept, so it
// cannot lag behind the run or the fields.
std::optional<BiasRms> TPrecisionPanel::bias() const
{
    const std::optional<QPointF> truePoint = truePositionMm();
    if (!truePoint)
        return std::nullopt;
    return biasAndRms(m_run.readings(), *truePoint);
}

// Until setPoses() is called this rests on the nominal poses for the default distance, so the
// owner must hand over the real ones before the figure means anything for its table.
QString TPrecisionPanel::expectedLine() const
{
    return expectedSpreadLine(expectedSpread(m_run.summary(), m_poses));
}

// The count is at index 0 with or without a calibration. refresh() counts on that, and on three
// more lines after it when a calibration is set.
QStringList TPrecisionPanel::calibrationText() const
{
    QStringList lines{calibrationPointsLine(m_pointCount)};
    if (m_calibration)
        lines << calibrationLines(*m_calibration);
    return lines;
}

QString TPrecisionPanel::panelText() const
{
    // Needs at least three lines for the insertion: indexes 0 to 2 are count, mean and standard
    // deviation, the predicted spread becomes 3, and the ellipse and angles move to 4 and 5.
    QStringList lines = precisionLines(m_run.summary());
    // Under the measured spread, as the panel shows it.
    lines.insert(3, expectedLine());
    if (const std::optional<QPointF> truePoint = truePositionMm())
        lines << truePositionLine(*truePoint);
    if (const std::optional<BiasRms> off = bias())
        lines << biasLine(*off);
    lines << calibrationText();
    return lines.join(QLatin1Char('\n'));
}

void TPrecisionPanel::setPoses(const TTablePoses &poses)
{
    m_poses = poses;
    refresh();
}

// An empty optional is how a forgotten calibration is shown: the three fitted lines are hidden
// again.
void TPrecisionPanel::setCalibration(const std::optional<TCalibration> &calibration)
{
    m_calibration = calibration;
    refresh();
}

void TPrecisionPanel::setPointCount(int count)
{
    m_pointCount = count;
    refresh();
}

void TPrecisionPanel::setTruePosition(QPointF mm)
{
    // Whole millimetres: a click is no finer than a pixel, a few of them.
    edTrueX->setText(QString::number(std::lround(mm.x())));
    // lround() takes halves away from zero, so (123.6, -45.5) fills in "124" and "-46". Each
    // setText() that alters its field refreshes on its own, so listeners may see the new x with
    // the old y for a moment.
    edTrueY->setText(QString::number(std::lround(mm.y())));
}

// Checks again what the button's enabled state already implies, since dereferencing an empty mean
// or position would be undefined.
void TPrecisionPanel::addPoint()
{
    const PrecisionSummary &summary = m_run.summary();
    const std::optional<QPointF> truePoint = truePositionMm();
    if (!truePoint || !summary.meanStepsA || !summary.meanStepsB)
        return;
    // The point is built from the means and the typed position, so it has to go out before the
    // fields are cleared and the run restarted.
    emit pointAdded({*summary.meanStepsA, *summary.meanStepsB, *truePoint});
    // The next point is measured from scratch, somewhere else.
    edTrueX->clear();
    edTrueY->clear();
    m_run.restart();
}

void TPrecisionPanel::refresh()
{
    const QStringList lines = precisionLines(m_run.summary());
    // In the order of precisionLines(), which may return at most these five lines. lblExpected is
    // left out because its text comes from expectedLine().
    QLabel *const labels[] = {lblCount, lblMean, lblSd, lblEllipse, lblAngles};
    for (int i = 0; i < lines.size(); ++i)
        labels[i]->setText(lines[i]);
    lblExpected->setText(expectedLine());
    const std::optional<BiasRms> off = bias();
    lblBias->setText(off ? biasLine(*off) : QString());
    // Hidden rather than left blank, so that the layout gives its room to the lines below.
    lblBias->setVisible(off.has_value());

    btnAddPoint->setEnabled(m_run.summary().count > 0 && truePositionMm().has_value());
    // One point is enough to enable the button; whether the points suffice for a fit is decided by
    // TTableCalibration::calibrate(), which raises with the reason if they don't.
    btnCalibrate->setEnabled(m_pointCount > 0);
    const QStringList calibration = calibrationText();
    lblPoints->setText(calibration.front());
    QLabel *const fitted[] = {lblBeaconA, lblBeaconB, lblResidual};
    for (int i = 0; i < 3; ++i) {
        fitted[i]->setText(m_calibration ? calibration[i + 1] : QString());
        fitted[i]->setVisible(m_calibration.has_value());
    }
}

// The owner may drop the panel in answer to closed(), but only with deleteLater(): this handler is
// still running on the object.
void TPrecisionPanel::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    guard::run([this] { emit closed(); });
}
