// SPDX-License-Identifier: MIT
#include "app/survey/TSurveyPanel.h"

#include "app/widgets/toolwindowparts.h"

#include "app/dialogs/savefiledialog.h"
#include "app/errorhold.h"
#include "app/survey/surveyexport.h"
#include "base/guard.h"
#include "positioning/precisiontext.h"
#include "settings/RzRegIniFile.h"
#include "survey/surveyfile.h"
#include "survey/surveyloader.h"
#include "survey/surveypoints.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {
const QString Title = QStringLiteral("Relevé du terrain");
const QString Section = QStringLiteral("Releve");
const QString KeyReadingsPerPoint = QStringLiteral("ReadingsPerPoint");
constexpr int DefaultReadingsPerPoint = 20;
constexpr int DefaultDepthMm = 2000;
constexpr int DefaultMarginMm = 250;
// The steps the combo box offers, in this order; the constructor selects the default by its index,
// so a step added in front of 500 would shift it.
const int GridSteps[] = {250, 500};
// A cell's widest text, and the room around it.
const QString WidestCell = QStringLiteral("-99999,9");
constexpr int CellPaddingPx = 16;

const QString NoValue = QStringLiteral("—");
const QString PointsCaption = QStringLiteral("Charger des points de relevé");
const QString PointsFilter = QStringLiteral("Fichiers CSV (*.csv);;Tous les fichiers (*)");
const QString ExportCaption = QStringLiteral("Exporter le relevé dans un dossier");
const QString SurveyFilter = QStringLiteral("Relevés (*.json);;Tous les fichiers (*)");
const QString SaveCaption = QStringLiteral("Enregistrer le relevé");
const QString OpenCaption = QStringLiteral("Ouvrir un relevé");
const QString StillMeasuring =
    QStringLiteral("Le point %1 prend encore ses lectures : enregistrez le relevé une fois "
                   "qu'il les a toutes");

// The range has to be set before the value. A new QSpinBox runs from 0 to 99 and setValue clamps
// to the range in force, so a depth of 2000 set first would become 99. With ClickFocus the box
// takes the keyboard on a click but not through the Tab key.
QSpinBox *makeSpinBox(QWidget *parent, const char *name, int lowest, int highest, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(lowest, highest);
    box->setValue(value);
    box->setFocusPolicy(Qt::ClickFocus);
    return box;
}

// A missing value shows as a dash, which keeps "no figure yet" apart from a real 0,0.
QString mm(const std::optional<double> &value)
{
    return value ? frenchDecimal(*value, 1) : NoValue;
}

// A row's tooltip: the point's 95 % ellipse, which the table has no room
// for.
QString ellipseText(const std::optional<TSurveyEllipse> &ellipse)
{
    // A point without an ellipse gives an empty text, and Qt shows no tooltip for an empty one;
    // this also clears the tip a reused cell had before.
    if (!ellipse)
        return QString();
    return QStringLiteral("Ellipse à 95 % : demi-axes %1 mm et %2 mm, le grand à %3°")
        .arg(frenchDecimal(ellipse->semiMajorMm, 1), frenchDecimal(ellipse->semiMinorMm, 1),
             frenchDecimal(ellipse->angleDeg, 0));
}

// The unit goes with the number, so a missing value reads as a lone dash and not as a dash
// followed by "mm".
QString mmLine(const QString &name, const std::optional<double> &value)
{
    return QStringLiteral("%1 : %2").arg(name, value ? mm(value) + QStringLiteral(" mm") : NoValue);
}

// Takes a fraction, not a percentage: 0.954 shows as "95,4 %".
QString percent(const std::optional<double> &fraction)
{
    return fraction ? frenchDecimal(*fraction * 100.0, 1) + QStringLiteral(" %") : NoValue;
}

QString ms(const std::optional<double> &value)
{
    return value ? frenchDecimal(*value, 1) + QStringLiteral(" ms") : NoValue;
}

} // namespace

// The buttons act on the model or start the loader, and the model's signals redraw the panel, so
// the view is not updated by hand after each change to the model. The model, the store and the
// error hold are kept by reference and must outlive the panel.
TSurveyPanel::TSurveyPanel(TSurveyModel &model, TRzRegIniFile &store, TErrorHold &errors,
                           QWidget *parent)
    : QWidget(parent, Qt::Tool), m_model(model), m_store(store), m_errors(errors),
      m_loader(new TSurveyLoader(this))
{
    setObjectName(QStringLiteral("SurveyPanel"));
    setWindowTitle(Title);
    // Showing the panel leaves the keyboard with the window that had it.
    setAttribute(Qt::WA_ShowWithoutActivating);

    const int perPoint = m_store.ReadInt(Section, KeyReadingsPerPoint, DefaultReadingsPerPoint);

    spDepth = makeSpinBox(this, "spDepth", 100, 20000, DefaultDepthMm);
    spDepth->setSuffix(QStringLiteral(" mm"));
    cbStep = new QComboBox(this);
    cbStep->setObjectName(QStringLiteral("cbStep"));
    cbStep->setFocusPolicy(Qt::ClickFocus);
    // The step is stored as the item's data besides its label, so makeGrid reads a number and does
    // not depend on the text.
    for (int step : GridSteps)
        cbStep->addItem(QStringLiteral("%1 mm").arg(step), step);
    // Index 1 of GridSteps, the 500 mm step.
    cbStep->setCurrentIndex(1);
    spMargin = makeSpinBox(this, "spMargin", 0, 5000, DefaultMarginMm);
    spMargin->setSuffix(QStringLiteral(" mm"));
    btnGrid = toolWindowButton(this, "btnGrid", QStringLiteral("Créer la grille"));
    btnLoad = toolWindowButton(this, "btnLoad", QStringLiteral("Charger des points…"));
    // The stored count may be outside the allowed range and is brought into it: 0 becomes 1. The
    // value is set before valueChanged is connected, so building the panel writes nothing to the
    // settings.
    spReadings = makeSpinBox(this, "spReadings", 1, MostSurveyReadingsPerPoint,
                             qBound(1, perPoint, MostSurveyReadingsPerPoint));
    lblProgress = toolWindowLine(this, "lblProgress");
    btnMeasure = toolWindowButton(this, "btnMeasure", QStringLiteral("Mesurer le point"));
    // The nine columns, their header labels and the cells array in showRow go together: a column
    // added or moved in one has to be changed in the others.
    tblPoints = new QTableWidget(0, 9, this);
    tblPoints->setObjectName(QStringLiteral("tblPoints"));
    tblPoints->setHorizontalHeaderLabels(
        {QStringLiteral("x (mm)"), QStringLiteral("y (mm)"), QStringLiteral("Lectures"),
         QStringLiteral("Biais x (mm)"), QStringLiteral("Biais y (mm)"), QStringLiteral("σ x (mm)"),
         QStringLiteral("σ y (mm)"), QStringLiteral("Disponibilité"),
         QStringLiteral("Mesuré / prévu")});
    tblPoints->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPoints->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblPoints->setSelectionMode(QAbstractItemView::SingleSelection);
    tblPoints->setFocusPolicy(Qt::NoFocus);
    // Sized once for the widest figure a cell shows: sizing them to their
    // contents would measure every row at every reading.
    const QFontMetrics metrics(tblPoints->font());
    for (int column = 0; column < tblPoints->columnCount(); ++column) {
        const QString header = tblPoints->horizontalHeaderItem(column)->text();
        // The wider of header and figure decides: with a header of 80 pixels and a widest figure
        // of 55, the column gets 80 + 16 = 96.
        tblPoints->setColumnWidth(column, std::max(metrics.horizontalAdvance(header),
                                                   metrics.horizontalAdvance(WidestCell)) +
                                              CellPaddingPx);
    }
    lblRms = toolWindowLine(this, "lblRms");
    lblMeanError = toolWindowLine(this, "lblMeanError");
    lblCep = toolWindowLine(this, "lblCep");
    lblCe95 = toolWindowLine(this, "lblCe95");
    lblAvailability = toolWindowLine(this, "lblAvailability");
    lblReply = toolWindowLine(this, "lblReply");
    lblPoints = toolWindowLine(this, "lblPoints");
    lblReadings = toolWindowLine(this, "lblReadings");
    btnOpen = toolWindowButton(this, "btnOpen", QStringLiteral("Ouvrir un relevé…"));
    btnSave = toolWindowButton(this, "btnSave", QStringLiteral("Enregistrer le relevé…"));
    btnExport = toolWindowButton(this, "btnExport", QStringLiteral("Exporter le relevé…"));

    auto *grid = new QHBoxLayout;
    grid->addWidget(new QLabel(QStringLiteral("Profondeur"), this));
    grid->addWidget(spDepth);
    grid->addWidget(new QLabel(QStringLiteral("Pas"), this));
    grid->addWidget(cbStep);
    grid->addWidget(new QLabel(QStringLiteral("Marge"), this));
    grid->addWidget(spMargin);
    grid->addWidget(btnGrid);
    grid->addStretch();
    grid->addWidget(btnLoad);

    auto *measuring = new QHBoxLayout;
    measuring->addWidget(new QLabel(QStringLiteral("Lectures par point"), this));
    measuring->addWidget(spReadings);
    measuring->addWidget(lblProgress, 1);
    measuring->addWidget(btnMeasure);

    auto *table = new QVBoxLayout;
    for (QLabel *line :
         {lblRms, lblMeanError, lblCep, lblCe95, lblAvailability, lblReply, lblPoints, lblReadings})
        table->addWidget(line);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnSave);
    buttons->addStretch();
    buttons->addWidget(btnExport);

    auto *lines = new QVBoxLayout(this);
    lines->addLayout(grid);
    lines->addLayout(measuring);
    lines->addWidget(tblPoints, 1);
    lines->addLayout(table);
    lines->addLayout(buttons);

    connect(btnGrid, &QPushButton::clicked, this, [this] { m_errors.run([this] { makeGrid(); }); });
    connect(btnLoad, &QPushButton::clicked, this,
            [this] { m_errors.run([this] { askPointsFile(); }); });
    connect(btnMeasure, &QPushButton::clicked, this,
            [this] { m_errors.run([this] { measure(); }); });
    connect(btnExport, &QPushButton::clicked, this,
            [this] { m_errors.run([this] { askExportFolder(); }); });
    connect(btnSave, &QPushButton::clicked, this,
            [this] { m_errors.run([this] { askSaveFile(); }); });
    connect(btnOpen, &QPushButton::clicked, this,
            [this] { m_errors.run([this] { askSurveyFile(); }); });
    connect(spReadings, &QSpinBox::valueChanged, this,
            [this](int count) { m_errors.run([&] { readingsPerPointChanged(count); }); });
    // Connected to the click and not to a change of selection, because showProgress selects rows
    // itself; that would otherwise come back as a choice made by the operator.
    connect(tblPoints, &QTableWidget::cellClicked, this,
            [this](int row, int) { m_errors.run([&] { choosePoint(row); }); });
    // Points files and saved surveys both come back through this one signal.
    connect(m_loader, &TSurveyLoader::loaded, this, [this] { m_errors.run([this] { loaded(); }); });

    // From here on the model drives the display. New points redraw everything, while a change to
    // one point redraws its row and the progress line, which keeps the cost of a reading
    // independent of the number of points.
    connect(&m_model, &TSurveyModel::pointsReset, this,
            [this] { guard::run([this] { showAll(); }); });
    connect(&m_model, &TSurveyModel::pointChanged, this, [this](int index) {
        guard::run([&] {
            showRow(index);
            showProgress();
        });
    });
    connect(&m_model, &TSurveyModel::figuresChanged, this,
            [this] { guard::run([this] { showTable(); }); });
    connect(&m_model, &TSurveyModel::currentChanged, this,
            [this] { guard::run([this] { showProgress(); }); });
    // The model may already hold points when the panel is made, and no signal would announce them.
    showAll();
}

TSurveyPanel::~TSurveyPanel() = default;

// The depth, step and margin are read at the click, so changing one of them leaves the existing
// points alone until a grid is asked for again.
void TSurveyPanel::makeGrid()
{
    m_model.setPoints(gridPoints(m_tableWidthMm, spDepth->value(), cbStep->currentData().toInt(),
                                 spMargin->value()));
}

void TSurveyPanel::askPointsFile()
{
    auto *dialog = new QFileDialog(this, PointsCaption, QString(), PointsFilter);
    dialog->setObjectName(QStringLiteral("SurveyPointsDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Read on the loader's thread; the survey changes when it is back.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        m_errors.run([&] {
            // This starts the reading and does not wait for it. showProgress comes second because
            // it then finds the loader at work and turns off the buttons that would change or save
            // the points; loaded brings them back.
            m_loader->loadPoints(path);
            showProgress();
        });
    });
    dialog->open();
}

// The count is handed over as the point starts, so a later change of the spin box is not passed on
// to a measurement already under way.
void TSurveyPanel::measure()
{
    m_model.measure(spReadings->value());
}

// Stored at each change, whether the operator made it or loaded set the box from a saved survey.
void TSurveyPanel::readingsPerPointChanged(int count)
{
    m_store.WriteInt(Section, KeyReadingsPerPoint, count);
}

void TSurveyPanel::askExportFolder()
{
    auto *dialog = new QFileDialog(this, ExportCaption);
    dialog->setObjectName(QStringLiteral("SurveyExportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // Queued, so that the export, which is written on this thread, starts from the event loop and
    // not inside the dialog's own signal.
    connect(
        dialog, &QFileDialog::fileSelected, this,
        [this](const QString &folder) { m_errors.run([&] { exportTo(folder); }); },
        Qt::QueuedConnection);
    dialog->open();
}

// The figures come first; if writing them raises, the pictures are not attempted. The picture
// writer is optional, and without one the folder holds what writeSurveyFolder puts there.
void TSurveyPanel::exportTo(const QString &folder)
{
    writeSurveyFolder(folder, m_model.points(), m_model.figures());
    if (m_writePictures)
        m_writePictures(folder);
}

void TSurveyPanel::askSaveFile()
{
    askFileToWrite(this, m_errors, QStringLiteral("SurveySaveDialog"), SaveCaption, SurveyFilter,
                   ExistingFile::Replace, [this](const QString &path) { saveTo(path); });
}

// Raises instead of writing while a point is taking readings. Points are counted from 0 inside and
// from 1 for the operator, so index 4 is named as point 5 in the message.
void TSurveyPanel::saveTo(const QString &path)
{
    // The button is off while a point takes readings, and the dialog holds
    // the window's buttons until it closes; were a point still taking
    // readings, the half it has would open again as all of its readings.
    if (collecting())
        throw EAppError(StillMeasuring.arg(currentPoint() + 1));
    // The count in the spin box is saved with the survey, which is what lets loaded put it back
    // when the file is opened.
    writeSavedSurvey(path, m_model.saved(spReadings->value()));
}

void TSurveyPanel::askSurveyFile()
{
    auto *dialog = new QFileDialog(this, OpenCaption, QString(), SurveyFilter);
    dialog->setObjectName(QStringLiteral("SurveyOpenDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Uses the same loader as the points file, so while one is being read the buttons for the
    // other are off too.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        m_errors.run([&] {
            m_loader->loadSurvey(path);
            showProgress();
        });
    });
    dialog->open();
}

// Ends both kinds of loading, and the result's content makes the difference: a count of zero or
// less leaves the spin box as it is.
void TSurveyPanel::loaded()
{
    // Read whole before anything changes: a refused file leaves the survey
    // as it was, and the buttons come back either way.
    showProgress();
    // Taken after the buttons have been refreshed, since a refused file leaves the function here
    // and nothing below would run.
    TSurveyLoader::Result result = m_loader->take();
    // The points are adopted before the spin box is set, so the count changes once the survey it
    // belongs to is in place. The tally is moved out and must not be read from the result
    // afterwards.
    m_model.adopt(std::move(result.tally), result.nextPoint);
    // A survey's own count, kept in the settings by the spin box's own
    // handler, as when the operator sets it.
    if (result.readingsPerPoint > 0)
        spReadings->setValue(result.readingsPerPoint);
}

// Rebuilds the whole view from the model. Needed when the set of points changes; a change to a
// single point goes through showRow instead.
void TSurveyPanel::showAll()
{
    // Every row at once, painted once.
    tblPoints->setUpdatesEnabled(false);
    // Set before the rows are filled, as showRow writes into rows that must exist. Shrinking the
    // table deletes the surplus cells, and added rows start without any.
    tblPoints->setRowCount(m_model.pointCount());
    for (int row = 0; row < m_model.pointCount(); ++row)
        showRow(row);
    tblPoints->setUpdatesEnabled(true);
    showTable();
    showProgress();
}

// Shows the state of the measuring and sets the buttons that depend on it. No points, and points
// with no current one, are separate cases: the first means there is nothing to measure, the second
// that the survey is complete. It has to be called after the loader starts or ends, since no model
// signal covers that.
void TSurveyPanel::showProgress()
{
    const int count = m_model.pointCount();
    const int current = m_model.currentPoint();
    if (count == 0) {
        lblProgress->setText(QStringLiteral("Aucun point"));
    } else if (current < 0) {
        lblProgress->setText(QStringLiteral("Relevé complet"));
    } else {
        const TSurveyPoint &point = m_model.points()[std::size_t(current)];
        // The total is what the point has plus what it still awaits, not the spin box, which may
        // have changed since. With current at 2, 12 points, 5 readings taken and 15 remaining,
        // this reads "Point 3 / 12 : 5 / 20 lectures".
        if (collecting())
            lblProgress->setText(
                QStringLiteral("Point %1 / %2 : %3 / %4 lectures")
                    .arg(current + 1)
                    .arg(count)
                    .arg(point.readings.size())
                    .arg(point.readings.size() + std::size_t(m_model.remaining())));
        else
            lblProgress->setText(
                QStringLiteral("Point %1 / %2 : x = %3 mm, y = %4 mm")
                    .arg(current + 1)
                    .arg(count)
                    .arg(frenchDecimal(point.trueMm.x(), 0), frenchDecimal(point.trueMm.y(), 0)));
    }
    // Nothing changes the points while a file is read for them.
    const bool idle = !collecting() && !m_loader->loading();
    // Measuring needs a current point, so a complete survey turns the button off.
    btnMeasure->setEnabled(current >= 0 && idle);
    // Saving needs points but no complete survey: one stopped between two points can be saved and
    // taken up again.
    btnSave->setEnabled(count > 0 && idle);
    // These three replace the points, which must not happen while one is taking readings or a file
    // is on its way. The export button is not among them; showTable sets it from the figures.
    for (QPushButton *setting : {btnGrid, btnLoad, btnOpen})
        setting->setEnabled(idle);
    // The highlighted row follows the model's current point, so it moves on by itself as the
    // survey advances.
    if (current >= 0)
        tblPoints->selectRow(current);
    else
        tblPoints->clearSelection();
}

// Rewrites one row from the model's figures. The row must already exist in the table.
void TSurveyPanel::showRow(int row)
{
    const TSurveyPointFigures &point = m_model.pointFigures(row);
    // In the order of the header labels. Coordinates are rounded to whole millimetres, the bias
    // and spread keep one decimal and the ratio two, and a figure without a value shows as a dash.
    const QString cells[] = {frenchDecimal(point.trueMm.x(), 0),
                             frenchDecimal(point.trueMm.y(), 0),
                             QString::number(point.asked),
                             mm(xOf(point.biasMm)),
                             mm(yOf(point.biasMm)),
                             mm(xOf(point.sdMm)),
                             mm(yOf(point.sdMm)),
                             percent(point.availability),
                             point.spreadRatio ? frenchDecimal(*point.spreadRatio, 2) : NoValue};
    const QString tip = ellipseText(point.ellipse95);
    for (int column = 0; column < int(std::size(cells)); ++column) {
        // A cell has no item until it is first written. The item is then kept and its text
        // replaced, so a row redrawn at each reading does not allocate nine new ones.
        QTableWidgetItem *item = tblPoints->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tblPoints->setItem(row, column, item);
        }
        item->setText(cells[column]);
        item->setToolTip(tip);
    }
}

// Shows the figures of the survey as a whole, below the table of points.
void TSurveyPanel::showTable()
{
    const TSurveyFigures &table = m_model.figures();
    // One reading is enough to export, even if it gave no position: asked counts the readings
    // made, placed those that gave one.
    btnExport->setEnabled(table.asked > 0);
    lblRms->setText(mmLine(QStringLiteral("Erreur quadratique moyenne"), table.rmsErrorMm));
    // Both coordinates are present together or not at all, so a missing mean error is one dash and
    // not two.
    lblMeanError->setText(QStringLiteral("Erreur moyenne : ") +
                          (table.meanErrorMm
                               ? QStringLiteral("x = %1 mm, y = %2 mm")
                                     .arg(mm(table.meanErrorMm->x()), mm(table.meanErrorMm->y()))
                               : NoValue));
    lblCep->setText(mmLine(QStringLiteral("CEP (50 %)"), table.cepMm));
    lblCe95->setText(mmLine(QStringLiteral("CE95"), table.ce95Mm));
    lblAvailability->setText(QStringLiteral("Disponibilité : ") + percent(table.availability));
    // The two times are independent: if A has no value it shows a dash while B keeps its figure.
    // Each brings its own unit, so the text around them has none.
    lblReply->setText(QStringLiteral("Temps de réponse moyen A / B : %1 / %2")
                          .arg(ms(table.meanReplyMsA), ms(table.meanReplyMsB)));
    lblPoints->setText(
        QStringLiteral("Points : %1 / %2").arg(m_model.measuredPoints()).arg(table.pointCount));
    lblReadings->setText(
        QStringLiteral("Lectures : %1, dont %2 placées").arg(table.asked).arg(table.placed));
}

// The signal goes out after the base class has dealt with the event. The window is still visible
// at that moment, as Qt hides it once this handler has returned, so a receiver should not judge by
// isVisible.
void TSurveyPanel::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    guard::run([this] { emit closed(); });
}
