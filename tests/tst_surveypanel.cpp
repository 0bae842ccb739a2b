// SPDX-License-Identifier: MIT
// The survey of the table in the real window, against the virtual beacons:
// opened from the field's menu, a grid measured point by point with the
// readings the window publishes, the arrows on the field, the readings per
// point kept, points read from a file, the survey written to a folder, and
// saved to a file and opened again to go on.
#include "app/mainform.h"
#include "app/precision/TPrecisionPanel.h"
#include "app/survey/TSurveyPanel.h"
#include "app/survey/surveyview.h"
#include "field/TSurveyOverlay.h"
#include "support/badpaths.h"
#include "support/beaconwindow.h"
#include "support/filedialogdriver.h"
#include "support/modalcatcher.h"
#include "support/testenv.h"
#include "virtualbeacon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

constexpr int Readings = 3;
// Depth 2500 mm, a point every 500 mm, 1000 mm of margin on a table 3000 mm
// wide: x at 1000, 1500, 2000, in two rows at y 1000 and 1500, the second
// row turning back.
const std::vector<QPointF> GridPoints{{1000, 1000}, {1500, 1000}, {2000, 1000},
                                      {2000, 1500}, {1500, 1500}, {1000, 1500}};

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QJsonDocument jsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A figure as the files write it, to the hundredth.
bool sameFigure(double written, double panel)
{
    return std::abs(written - panel) <= 0.005 + 1e-9;
}

} // namespace

class TestSurveyPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void gridMeasuredAtTruePositions();
    void arrowsFollowDisplacedBeacons_data();
    void arrowsFollowDisplacedBeacons();
    void readingsPerPointKept();
    void pointsFromFile_data();
    void pointsFromFile();
    void exportAgreesWithPanel();
    void refusedExportFolder_data();
    void refusedExportFolder();
    void savedAndTakenUpAgain();
    void refusedSurveyFile_data();
    void refusedSurveyFile();
    void replayedSessionMeasuresAPoint();
    void calibratedTableWithinFifteenMillimetres();

private:
    TMainForm *form() const { return m_window->form(); }
    TSurveyPanel *panel() const
    {
        return form()->findChild<TSurveyPanel *>(QStringLiteral("SurveyPanel"));
    }
    template <typename T>
    T *inPanel(const char *name) const
    {
        return panel()->findChild<T *>(QString::fromLatin1(name));
    }
    QString panelLine(const char *name) const { return inPanel<QLabel>(name)->text(); }
    TSurveyOverlay *overlay() const
    {
        return m_window->child<TSurveyOverlay>(QStringLiteral("SurveyOverlay"));
    }
    bool openSurvey();
    bool makeGrid();
    bool measureAt(QPointF at, int readings);
    bool exportTo(const QString &folder);
    // Everything the panel shows of the figures: its lines and its table.
    QStringList panelTexts() const;

    QString m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    std::unique_ptr<BeaconWindow> m_window;
    ModalCatcher *boxes = nullptr;
};

void TestSurveyPanel::initTestCase()
{
    m_home = useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
}

void TestSurveyPanel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
    m_beacons->setReplyDelay(0);
    m_window = std::make_unique<BeaconWindow>(*m_beacons, m_home);
    boxes = new ModalCatcher(this);
    QVERIFY(m_window->writeSettings());
    QVERIFY(m_window->start());
    QVERIFY(m_window->openLinkAndSweep());
}

void TestSurveyPanel::cleanup()
{
    m_window.reset();
    m_beacons.reset();
    m_dir.reset();
    delete boxes;
    boxes = nullptr;
}

bool TestSurveyPanel::openSurvey()
{
    if (!m_window->chooseFromField("actSurvey"))
        return false;
    // Opened, not run: the menu's click has returned with the window up.
    return panel() && panel()->isVisible() && !panel()->isModal() && overlay()->isVisible();
}

bool TestSurveyPanel::makeGrid()
{
    inPanel<QSpinBox>("spDepth")->setValue(2500);
    auto *step = inPanel<QComboBox>("cbStep");
    step->setCurrentIndex(step->findData(500));
    inPanel<QSpinBox>("spMargin")->setValue(1000);
    inPanel<QSpinBox>("spReadings")->setValue(Readings);
    QTest::mouseClick(inPanel<QAbstractButton>("btnGrid"), Qt::LeftButton);
    return int(panel()->points().size()) == int(GridPoints.size());
}

bool TestSurveyPanel::measureAt(QPointF at, int readings)
{
    m_beacons->setTargetMm(at);
    auto *measure = inPanel<QAbstractButton>("btnMeasure");
    if (!measure->isEnabled())
        return false;
    QTest::mouseClick(measure, Qt::LeftButton);
    for (int i = 0; i < readings; ++i) {
        if (!m_window->readOnce())
            return false;
    }
    return !panel()->collecting();
}

bool TestSurveyPanel::exportTo(const QString &folder)
{
    QTest::mouseClick(inPanel<QAbstractButton>("btnExport"), Qt::LeftButton);
    return answerFileDialog(QStringLiteral("SurveyExportDialog"), folder);
}

QStringList TestSurveyPanel::panelTexts() const
{
    QStringList texts;
    for (const char *name : {"lblProgress", "lblRms", "lblMeanError", "lblCep", "lblCe95",
                             "lblAvailability", "lblReply", "lblPoints", "lblReadings"})
        texts << panelLine(name);
    const auto *table = inPanel<QTableWidget>("tblPoints");
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column)
            texts << table->item(row, column)->text();
    }
    return texts;
}

void TestSurveyPanel::gridMeasuredAtTruePositions()
{
    QCOMPARE(m_window->action("actSurvey")->text(), QStringLiteral("Relevé du terrain…"));
    QVERIFY(openSurvey());
    QVERIFY(makeGrid());
    for (std::size_t i = 0; i < GridPoints.size(); ++i)
        QCOMPARE(panel()->points()[i].trueMm, GridPoints[i]);
    QCOMPARE(overlay()->marks().size(), GridPoints.size());
    QVERIFY(overlay()->marks()[0].current);
    QCOMPARE(panelLine("lblPoints"), QStringLiteral("Points : 0 / 6"));

    // A reading before "Mesurer le point" belongs to no point.
    QVERIFY(m_window->readOnce());
    QCOMPARE(panel()->figures().asked, 0);

    for (std::size_t i = 0; i < GridPoints.size(); ++i) {
        QCOMPARE(panel()->currentPoint(), int(i));
        QVERIFY(measureAt(GridPoints[i], Readings));
    }
    // Every point has its readings: nothing is left to measure.
    QCOMPARE(panel()->currentPoint(), -1);
    QVERIFY(!inPanel<QAbstractButton>("btnMeasure")->isEnabled());
    QCOMPARE(panelLine("lblProgress"), QStringLiteral("Relevé complet"));
    QCOMPARE(panelLine("lblPoints"), QStringLiteral("Points : 6 / 6"));
    QCOMPARE(panelLine("lblReadings"), QStringLiteral("Lectures : 18, dont 18 placées"));
    QCOMPARE(panelLine("lblAvailability"), QStringLiteral("Disponibilité : 100,0 %"));

    // Beacons where the window expects them and a still target: the same
    // position every time, off the truth by the angles' rounding alone.
    const TSurveyFigures &figures = panel()->figures();
    for (const TSurveyPointFigures &point : figures.points) {
        QCOMPARE(point.asked, Readings);
        QCOMPARE(point.placed, Readings);
        QVERIFY(point.sdMm);
        QVERIFY(point.sdMm->x() < 1e-6 && point.sdMm->y() < 1e-6);
        QVERIFY(point.biasMm);
        QVERIFY2(
            std::hypot(point.biasMm->x(), point.biasMm->y()) < SurveyGoodMm,
            qPrintable(QStringLiteral("%1, %2").arg(point.biasMm->x()).arg(point.biasMm->y())));
    }
    QVERIFY(figures.cepMm && figures.ce95Mm && figures.rmsErrorMm);
    QVERIFY(*figures.cepMm <= *figures.ce95Mm);
    QVERIFY(panelLine("lblRms").startsWith(QStringLiteral("Erreur quadratique moyenne : ")));
    QVERIFY(panelLine("lblCep").startsWith(QStringLiteral("CEP (50 %) : ")));
    QVERIFY(panelLine("lblReply").startsWith(QStringLiteral("Temps de réponse moyen A / B : ")));

    // Every mark green, none current, and the scale written.
    for (const TSurveyOverlay::Mark &mark : overlay()->marks()) {
        QCOMPARE(mark.grade, TSurveyOverlay::Grade::Good);
        QVERIFY(mark.arrowHeadPx);
        QVERIFY(!mark.current);
    }
    QCOMPARE(overlay()->legend(), QStringLiteral("flèches et ellipses à 95 % × 10"));

    // A click on a row measures that point again, its readings of before
    // replaced.
    auto *table = inPanel<QTableWidget>("tblPoints");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(2, 0)).center());
    QCOMPARE(panel()->currentPoint(), 2);
    QVERIFY(overlay()->marks()[2].current);
    QVERIFY(measureAt(GridPoints[2], Readings));
    QCOMPARE(panel()->figures().asked, 18);
    QCOMPARE(panel()->currentPoint(), -1);
    // So does a click on its cross on the field; a click away from every
    // point leaves the choice as it was.
    const QPoint fifth = overlay()->marks()[4].truePx.toPoint();
    QTest::mouseClick(m_window->terrain(), Qt::LeftButton, {}, fifth + QPoint(30, 30));
    QCOMPARE(panel()->currentPoint(), -1);
    QTest::mouseClick(m_window->terrain(), Qt::LeftButton, {}, fifth + QPoint(3, -2));
    QCOMPARE(panel()->currentPoint(), 4);
    QVERIFY(inPanel<QAbstractButton>("btnMeasure")->isEnabled());

    // Closing ends the survey and clears the field.
    panel()->close();
    QTRY_VERIFY(!panel());
    QVERIFY(overlay()->isHidden());
    QVERIFY(boxes->boxes().isEmpty());
}

void TestSurveyPanel::arrowsFollowDisplacedBeacons_data()
{
    QTest::addColumn<QPointF>("shift");

    // Both beacons moved the same way, the distance between them kept:
    // the window, uncalibrated, places the target as far the other way.
    QTest::newRow("towards B") << QPointF(150, 0);
    QTest::newRow("into the field") << QPointF(0, 150);
    QTest::newRow("behind and towards A") << QPointF(-100, -100);
}

void TestSurveyPanel::arrowsFollowDisplacedBeacons()
{
    QFETCH(QPointF, shift);
    m_beacons->setTable(
        beacons::TableLayout{{shift.x(), shift.y(), 0}, {3000 + shift.x(), shift.y(), 0}});
    QVERIFY(openSurvey());
    QVERIFY(makeGrid());
    QVERIFY(measureAt(GridPoints[0], Readings));
    QVERIFY(measureAt(GridPoints[1], Readings));

    const double length = std::hypot(shift.x(), shift.y());
    for (int i = 0; i < 2; ++i) {
        const TSurveyPointFigures &point = panel()->figures().points[std::size_t(i)];
        QVERIFY(point.biasMm);
        const QPointF bias = *point.biasMm;
        // Off by the shift, give or take the angles' rounding.
        QVERIFY2(std::hypot(bias.x() + shift.x(), bias.y() + shift.y()) < 0.2 * length,
                 qPrintable(QStringLiteral("%1, %2").arg(bias.x()).arg(bias.y())));
        // The arrow on the field points the same way, ten times as long.
        const TSurveyOverlay::Mark &mark = overlay()->marks()[std::size_t(i)];
        QVERIFY(mark.arrowHeadPx);
        const QPointF arrow = *mark.arrowHeadPx - mark.truePx;
        const double along = -(arrow.x() * shift.x() + arrow.y() * shift.y()) /
                             (std::hypot(arrow.x(), arrow.y()) * length);
        QVERIFY2(along > 0.95, qPrintable(QString::number(along)));
        QCOMPARE(mark.grade, TSurveyOverlay::Grade::Poor);
        // The readings' ellipse, about the arrow's head.
        QVERIFY(mark.ellipse);
    }
    // The points not measured yet stay grey, without an arrow.
    QCOMPARE(overlay()->marks()[2].grade, TSurveyOverlay::Grade::Unmeasured);
    QVERIFY(!overlay()->marks()[2].arrowHeadPx);
    QVERIFY(!overlay()->marks()[2].ellipse);
    QVERIFY(overlay()->marks()[2].current);
}

void TestSurveyPanel::readingsPerPointKept()
{
    QVERIFY(openSurvey());
    QCOMPARE(inPanel<QSpinBox>("spReadings")->value(), 20);
    inPanel<QSpinBox>("spReadings")->setValue(7);
    QSettings file(m_window->settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Releve/ReadingsPerPoint")).toString(), QStringLiteral("7"));

    // The next window asks for as many.
    QVERIFY(m_window->start());
    QVERIFY(openSurvey());
    QCOMPARE(inPanel<QSpinBox>("spReadings")->value(), 7);
}

void TestSurveyPanel::pointsFromFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("error");

    QTest::newRow("two points") << QByteArray("x_mm,y_mm\r\n500,400\r\n\r\n-12.5,1800\r\n") << 2
                                << QString();
    QTest::newRow("a line it cannot read")
        << QByteArray("x_mm,y_mm\n500,400\n500;400\n") << 0 << QStringLiteral("Ligne 3 illisible");
    QTest::newRow("no point") << QByteArray("x_mm,y_mm\n") << 0
                              << QStringLiteral("Le fichier des points ne contient aucun point");
}

void TestSurveyPanel::pointsFromFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, points);
    QFETCH(QString, error);
    const QString path = m_dir->filePath(QStringLiteral("points.csv"));
    QVERIFY(writeFile(path, content));
    QVERIFY(openSurvey());
    QTest::mouseClick(inPanel<QAbstractButton>("btnLoad"), Qt::LeftButton);
    QVERIFY(answerFileDialog(QStringLiteral("SurveyPointsDialog"), path));
    if (error.isEmpty()) {
        QTRY_COMPARE(int(panel()->points().size()), points);
        QCOMPARE(panel()->points()[1].trueMm, QPointF(-12.5, 1800));
        QCOMPARE(overlay()->marks().size(), std::size_t(points));
        QVERIFY(boxes->boxes().isEmpty());
        return;
    }
    // Refused whole, with a French reason; the survey has no points.
    QTRY_COMPARE(boxes->boxes().size(), 1);
    QVERIFY2(boxes->boxes().front().text.contains(error), qPrintable(boxes->boxes().front().text));
    QVERIFY(panel()->points().empty());
}

void TestSurveyPanel::exportAgreesWithPanel()
{
    // Readings that scatter a step either way: spreads and ellipses to write.
    m_beacons->setNoise(1, 20261218);
    QVERIFY(openSurvey());
    QVERIFY(makeGrid());
    QVERIFY(!inPanel<QAbstractButton>("btnExport")->isEnabled());
    QVERIFY(measureAt(GridPoints[0], Readings));
    // Beacon A silent for the second point's first reading: no position, no
    // reply time from A, and the reading still counts for the availability.
    m_beacons->setTargetMm(GridPoints[1]);
    QTest::mouseClick(inPanel<QAbstractButton>("btnMeasure"), Qt::LeftButton);
    m_beacons->a().setFault(beacons::Fault::NoAnswer);
    QVERIFY(m_window->readOnce());
    m_beacons->a().setFault(beacons::Fault::None);
    for (int i = 1; i < Readings; ++i)
        QVERIFY(m_window->readOnce());
    QVERIFY(!panel()->collecting());
    boxes->clear();

    const TSurveyFigures &figures = panel()->figures();
    QCOMPARE(figures.asked, 2 * Readings);
    QCOMPARE(figures.placed, 2 * Readings - 1);
    QCOMPARE(panelLine("lblAvailability"), QStringLiteral("Disponibilité : 83,3 %"));

    const QString folder = m_dir->filePath(QStringLiteral("survey"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(exportTo(folder));
    const QDir dir(folder);
    QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("field.png"))));
    QVERIFY(boxes->boxes().isEmpty());

    // Every reading with its point; the silent beacon's reading without a
    // position or a reply time from A.
    const QStringList readings = fileLines(dir.filePath(QStringLiteral("readings.csv")));
    QCOMPARE(readings.size(), 1 + 2 * Readings);
    QCOMPARE(readings[0],
             QStringLiteral("point,true_x_mm,true_y_mm,x_mm,y_mm,reply_a_ms,reply_b_ms"));
    const QStringList failed = readings[1 + Readings].split(QLatin1Char(','));
    QCOMPARE(failed.size(), 7);
    QCOMPARE(failed[0], QStringLiteral("2"));
    QCOMPARE(failed[1].toDouble(), GridPoints[1].x());
    QVERIFY(failed[3].isEmpty() && failed[4].isEmpty() && failed[5].isEmpty());
    QVERIFY(!failed[6].isEmpty());
    const QStringList placed = readings[1].split(QLatin1Char(','));
    QVERIFY(!placed[3].isEmpty() && !placed[5].isEmpty());

    // Each point's figures, in CSV and JSON, as the panel has them.
    const QStringList points = fileLines(dir.filePath(QStringLiteral("points.csv")));
    QCOMPARE(points.size(), 1 + int(GridPoints.size()));
    const QStringList header = points[0].split(QLatin1Char(','));
    const QStringList second = points[2].split(QLatin1Char(','));
    QCOMPARE(second.size(), header.size());
    const TSurveyPointFigures &panelSecond = figures.points[1];
    QVERIFY(sameFigure(second[header.indexOf(QStringLiteral("bias_x_mm"))].toDouble(),
                       panelSecond.biasMm->x()));
    QVERIFY(sameFigure(second[header.indexOf(QStringLiteral("availability"))].toDouble(),
                       *panelSecond.availability));
    QVERIFY(panelSecond.ellipse95 && panelSecond.ellipse95->semiMajorMm > 1.0);
    QVERIFY(sameFigure(second[header.indexOf(QStringLiteral("ellipse95_major_mm"))].toDouble(),
                       panelSecond.ellipse95->semiMajorMm));
    QVERIFY(sameFigure(second[header.indexOf(QStringLiteral("ellipse95_angle_deg"))].toDouble(),
                       panelSecond.ellipse95->angleDeg));
    // The panel's row tells its ellipse when the pointer rests on it.
    const QString ellipse = inPanel<QTableWidget>("tblPoints")->item(1, 3)->toolTip();
    QVERIFY2(ellipse.startsWith(QStringLiteral("Ellipse à 95 % : demi-axes %1 mm")
                                    .arg(QString::number(panelSecond.ellipse95->semiMajorMm, 'f', 1)
                                             .replace(QLatin1Char('.'), QLatin1Char(',')))),
             qPrintable(ellipse));
    // An unmeasured point's figures are empty.
    QVERIFY(
        points[3].split(QLatin1Char(','))[header.indexOf(QStringLiteral("bias_x_mm"))].isEmpty());

    const QJsonDocument pointsJson = jsonFile(dir.filePath(QStringLiteral("points.json")));
    QVERIFY(pointsJson.isArray());
    QCOMPARE(pointsJson.array().size(), int(GridPoints.size()));
    const QJsonObject first = pointsJson.array()[0].toObject();
    QCOMPARE(first.value(QStringLiteral("placed")).toInt(), Readings);
    QVERIFY(sameFigure(first.value(QStringLiteral("bias_y_mm")).toDouble(),
                       figures.points[0].biasMm->y()));
    QVERIFY(pointsJson.array()[2].toObject().value(QStringLiteral("rms_error_mm")).isNull());

    // The table's figures.
    const QJsonDocument tableJson = jsonFile(dir.filePath(QStringLiteral("table.json")));
    QVERIFY(tableJson.isObject());
    const QJsonObject table = tableJson.object();
    QCOMPARE(table.value(QStringLiteral("asked")).toInt(), figures.asked);
    QCOMPARE(table.value(QStringLiteral("placed")).toInt(), figures.placed);
    QVERIFY(
        sameFigure(table.value(QStringLiteral("rms_error_mm")).toDouble(), *figures.rmsErrorMm));
    QVERIFY(sameFigure(table.value(QStringLiteral("ce95_mm")).toDouble(), *figures.ce95Mm));
    QVERIFY(sameFigure(table.value(QStringLiteral("mean_reply_a_ms")).toDouble(),
                       *figures.meanReplyMsA));

    // The field with its arrows, as pictures.
    QVERIFY(!QImage(dir.filePath(QStringLiteral("field.png"))).isNull());
    QVERIFY(fileLines(dir.filePath(QStringLiteral("field.svg")))
                .join(QString())
                .contains(QStringLiteral("<svg")));
}

void TestSurveyPanel::refusedExportFolder_data()
{
    QTest::addColumn<BadPath>("kind");

    QTest::newRow("under a regular file") << BadPath::FileAsDirectory;
    QTest::newRow("missing folder") << BadPath::MissingDirectory;
}

void TestSurveyPanel::refusedExportFolder()
{
    QFETCH(BadPath, kind);
    const QString folder = makeBadPath(kind, m_dir->path(), QStringLiteral("survey"));
    QVERIFY(!folder.isEmpty());
    QVERIFY(openSurvey());
    QVERIFY(makeGrid());
    QVERIFY(measureAt(GridPoints[0], Readings));
    QVERIFY(exportTo(folder));
    QTRY_COMPARE(boxes->boxes().size(), 1);
    const QString text = boxes->boxes().front().text;
    const QString file = QDir(folder).filePath(QStringLiteral("readings.csv"));
    QVERIFY2(text.startsWith(QStringLiteral("Impossible d'écrire le relevé dans %1 : ")
                                 .arg(QDir::toNativeSeparators(file))),
             qPrintable(text));
    // The survey goes on.
    QVERIFY(panel()->isVisible());
    QCOMPARE(panel()->figures().asked, Readings);
}

void TestSurveyPanel::savedAndTakenUpAgain()
{
    QVERIFY(openSurvey());
    QVERIFY(!inPanel<QAbstractButton>("btnSave")->isEnabled());
    QVERIFY(makeGrid());
    QVERIFY(measureAt(GridPoints[0], Readings));
    // Beacon A silent for the second point's first reading: a reading
    // without a position or A's reply time for the file to keep.
    m_beacons->setTargetMm(GridPoints[1]);
    QTest::mouseClick(inPanel<QAbstractButton>("btnMeasure"), Qt::LeftButton);
    // Not while a point takes readings.
    QVERIFY(!inPanel<QAbstractButton>("btnSave")->isEnabled());
    QVERIFY(!inPanel<QAbstractButton>("btnOpen")->isEnabled());
    m_beacons->a().setFault(beacons::Fault::NoAnswer);
    QVERIFY(m_window->readOnce());
    m_beacons->a().setFault(beacons::Fault::None);
    for (int i = 1; i < Readings; ++i)
        QVERIFY(m_window->readOnce());
    QVERIFY(!panel()->collecting());
    boxes->clear();
    QCOMPARE(panel()->currentPoint(), 2);
    const TSurveyFigures before = panel()->figures();
    const QStringList textsBefore = panelTexts();

    const QString path = m_dir->filePath(QStringLiteral("releve.json"));
    QTest::mouseClick(inPanel<QAbstractButton>("btnSave"), Qt::LeftButton);
    QVERIFY(answerFileDialog(QStringLiteral("SurveySaveDialog"), path));
    QTRY_VERIFY(QFileInfo::exists(path));
    QVERIFY(boxes->boxes().isEmpty());

    // Another day: a new survey window, asking for another count of
    // readings, opens the file.
    panel()->close();
    QTRY_VERIFY(!panel());
    QVERIFY(openSurvey());
    QVERIFY(panel()->points().empty());
    inPanel<QSpinBox>("spReadings")->setValue(Readings + 4);
    QTest::mouseClick(inPanel<QAbstractButton>("btnOpen"), Qt::LeftButton);
    QVERIFY(answerFileDialog(QStringLiteral("SurveyOpenDialog"), path));
    QTRY_COMPARE(panel()->points().size(), GridPoints.size());
    QVERIFY(boxes->boxes().isEmpty());

    // The same readings under the same geometry: the same figures, to the
    // last bit, and the same texts.
    const TSurveyFigures &after = panel()->figures();
    QCOMPARE(after.asked, before.asked);
    QCOMPARE(after.placed, before.placed);
    QCOMPARE(after.placed, 2 * Readings - 1);
    QVERIFY(after.rmsErrorMm == before.rmsErrorMm);
    QVERIFY(after.cepMm == before.cepMm && after.ce95Mm == before.ce95Mm);
    QVERIFY(after.meanReplyMsA == before.meanReplyMsA);
    QVERIFY(after.meanReplyMsB == before.meanReplyMsB);
    for (std::size_t i = 0; i < GridPoints.size(); ++i) {
        const TSurveyPointFigures &a = after.points[i];
        const TSurveyPointFigures &b = before.points[i];
        QCOMPARE(a.trueMm, b.trueMm);
        QCOMPARE(a.asked, b.asked);
        QVERIFY(a.rmsErrorMm == b.rmsErrorMm);
        QVERIFY(a.biasMm.has_value() == b.biasMm.has_value());
        if (a.biasMm)
            QVERIFY(a.biasMm->x() == b.biasMm->x() && a.biasMm->y() == b.biasMm->y());
    }
    QCOMPARE(panelTexts(), textsBefore);
    QCOMPARE(inPanel<QSpinBox>("spReadings")->value(), Readings);
    // The field follows: the arrows of the two points measured, the third
    // ringed.
    QVERIFY(overlay()->marks()[0].arrowHeadPx && overlay()->marks()[1].arrowHeadPx);
    QVERIFY(!overlay()->marks()[2].arrowHeadPx);
    QVERIFY(overlay()->marks()[2].current);

    // "Mesurer le point" goes on where it stopped.
    for (std::size_t i = 2; i < GridPoints.size(); ++i) {
        QCOMPARE(panel()->currentPoint(), int(i));
        QVERIFY(measureAt(GridPoints[i], Readings));
    }
    QCOMPARE(panel()->currentPoint(), -1);
    QCOMPARE(panelLine("lblProgress"), QStringLiteral("Relevé complet"));
    QCOMPARE(panelLine("lblPoints"), QStringLiteral("Points : 6 / 6"));
    QCOMPARE(panelLine("lblReadings"), QStringLiteral("Lectures : 18, dont 17 placées"));
    QVERIFY(boxes->boxes().isEmpty());
}

void TestSurveyPanel::refusedSurveyFile_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("message");

    QTest::newRow("saved under a regular file")
        << true << QStringLiteral("Impossible d'enregistrer le relevé %1 : ");
    QTest::newRow("opened, of a later version")
        << false
        << QStringLiteral("Impossible d'ouvrir le relevé %1 : il est de la version 2 du format");
}

void TestSurveyPanel::refusedSurveyFile()
{
    QFETCH(bool, saving);
    QFETCH(QString, message);
    QVERIFY(openSurvey());
    QVERIFY(makeGrid());
    QVERIFY(measureAt(GridPoints[0], Readings));
    const QStringList textsBefore = panelTexts();

    QString path;
    if (saving) {
        path = makeBadPath(BadPath::FileAsDirectory, m_dir->path(), QStringLiteral("releve.json"));
        QVERIFY(!path.isEmpty());
        QTest::mouseClick(inPanel<QAbstractButton>("btnSave"), Qt::LeftButton);
        QVERIFY(answerFileDialog(QStringLiteral("SurveySaveDialog"), path));
    } else {
        path = m_dir->filePath(QStringLiteral("releve.json"));
        QVERIFY(writeFile(
            path, QByteArray(R"({"format":"orvela-survey","version":2,"readings_per_point":7,)"
                             R"("next_point":0,"points":[{"true_mm":[0,0],"readings":[]}]})")));
        QTest::mouseClick(inPanel<QAbstractButton>("btnOpen"), Qt::LeftButton);
        QVERIFY(answerFileDialog(QStringLiteral("SurveyOpenDialog"), path));
    }
    QTRY_COMPARE(boxes->boxes().size(), 1);
    const QString text = boxes->boxes().front().text;
    QVERIFY2(text.startsWith(message.arg(QDir::toNativeSeparators(path))), qPrintable(text));

    // The survey as it was, and it goes on.
    QCOMPARE(panelTexts(), textsBefore);
    QCOMPARE(panel()->currentPoint(), 1);
    QCOMPARE(inPanel<QSpinBox>("spReadings")->value(), Readings);
    QCOMPARE(overlay()->marks().size(), GridPoints.size());
    QVERIFY(measureAt(GridPoints[1], Readings));
    QCOMPARE(panel()->figures().asked, 2 * Readings);
}

void TestSurveyPanel::replayedSessionMeasuresAPoint()
{
    // A session recorded at the first point, beacons displaced so that the
    // bias is plain to see.
    m_beacons->setTable(beacons::TableLayout{{80, 0, 0}, {3080, 0, 0}});
    m_beacons->setTargetMm(GridPoints[0]);
    const QString session = m_dir->filePath(QStringLiteral("releve.session"));
    QVERIFY(m_window->chooseFromField("actSessionRecord"));
    QVERIFY(answerFileDialog(QStringLiteral("SessionRecordDialog"), session));
    QCoreApplication::processEvents();
    for (int i = 0; i < Readings; ++i)
        QVERIFY(m_window->readOnce());
    QVERIFY(m_window->chooseFromField("actSessionRecord"));
    auto *actives = m_window->child<QCheckBox>(QStringLiteral("chkComOpened"));
    QTest::mouseClick(actives, Qt::LeftButton, {}, QPoint(8, actives->height() / 2));
    QTRY_VERIFY(m_window->action("actSessionReplay")->isEnabled());

    // Played back while the first point takes readings: the survey follows
    // the played readings as it follows live ones. A recording made
    // meanwhile keeps no mark of it: no byte of those readings is in it.
    const QString during = m_dir->filePath(QStringLiteral("pendant.session"));
    QVERIFY(m_window->chooseFromField("actSessionRecord"));
    QVERIFY(answerFileDialog(QStringLiteral("SessionRecordDialog"), during));
    QCoreApplication::processEvents();
    QVERIFY(openSurvey());
    QVERIFY(makeGrid());
    QTest::mouseClick(inPanel<QAbstractButton>("btnMeasure"), Qt::LeftButton);
    QVERIFY(m_window->chooseFromField("actSessionReplay"));
    QVERIFY(answerFileDialog(QStringLiteral("SessionReplayDialog"), session));
    // Played at the recorded pace: three readings close together.
    QTRY_VERIFY(!panel()->collecting());
    QVERIFY(m_window->chooseFromField("actSessionRecord"));
    const QStringList recorded = fileLines(during);
    QVERIFY(recorded.contains(QStringLiteral("end")));
    for (const QString &line : recorded)
        QVERIFY2(!line.contains(QStringLiteral("survey-point")), qPrintable(line));
    QCOMPARE(panel()->currentPoint(), 1);
    const TSurveyPointFigures &point = panel()->figures().points[0];
    QCOMPARE(point.asked, Readings);
    QCOMPARE(point.placed, Readings);
    QVERIFY(point.biasMm);
    QVERIFY2(point.biasMm->x() < -60,
             qPrintable(QStringLiteral("%1, %2").arg(point.biasMm->x()).arg(point.biasMm->y())));
    QVERIFY(boxes->boxes().isEmpty());
}

void TestSurveyPanel::calibratedTableWithinFifteenMillimetres()
{
    // Beacons a few centimetres outside the corners, each turned by a few
    // steps, calibrated on five known points in the precision panel.
    m_beacons->setTable(beacons::TableLayout{{-40, -40, 2}, {3040, -40, -3}});
    QVERIFY(m_window->chooseFromField("actPrecision"));
    auto *precision = form()->findChild<TPrecisionPanel *>();
    QVERIFY(precision);
    for (QPointF point : {QPointF(500, 500), QPointF(2500, 500), QPointF(1500, 1000),
                          QPointF(700, 1700), QPointF(2300, 1700)}) {
        m_beacons->setTargetMm(point);
        QVERIFY(m_window->readOnce());
        precision->findChild<QLineEdit *>(QStringLiteral("edTrueX"))
            ->setText(QString::number(point.x()));
        precision->findChild<QLineEdit *>(QStringLiteral("edTrueY"))
            ->setText(QString::number(point.y()));
        QTest::mouseClick(precision->findChild<QAbstractButton *>(QStringLiteral("btnAddPoint")),
                          Qt::LeftButton);
    }
    QTest::mouseClick(precision->findChild<QAbstractButton *>(QStringLiteral("btnCalibrate")),
                      Qt::LeftButton);
    QVERIFY(boxes->boxes().isEmpty());
    precision->close();

    // A grid over the table, 500 mm from its edges: 15 points. Nearer the
    // beacons' edge the two bearings run nearly parallel, and a step's
    // rounding alone moves the target 16 mm there, calibrated or not.
    QVERIFY(openSurvey());
    inPanel<QSpinBox>("spDepth")->setValue(2000);
    auto *step = inPanel<QComboBox>("cbStep");
    step->setCurrentIndex(step->findData(500));
    inPanel<QSpinBox>("spMargin")->setValue(500);
    inPanel<QSpinBox>("spReadings")->setValue(Readings);
    QTest::mouseClick(inPanel<QAbstractButton>("btnGrid"), Qt::LeftButton);
    QCOMPARE(int(panel()->points().size()), 15);
    while (panel()->currentPoint() >= 0)
        QVERIFY(
            measureAt(panel()->points()[std::size_t(panel()->currentPoint())].trueMm, Readings));

    double worst = 0.0;
    for (const TSurveyPoint &point : panel()->points()) {
        QCOMPARE(int(point.readings.size()), Readings);
        for (const TSurveyReading &reading : point.readings) {
            QVERIFY(reading.positionMm);
            worst = std::max(worst, std::hypot(reading.positionMm->x() - point.trueMm.x(),
                                               reading.positionMm->y() - point.trueMm.y()));
        }
    }
    QVERIFY2(worst <= 15.0, qPrintable(QString::number(worst)));
    QVERIFY(*panel()->figures().ce95Mm <= 15.0);
}

QTEST_MAIN(TestSurveyPanel)
#include "tst_surveypanel.moc"
