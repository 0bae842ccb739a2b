// SPDX-License-Identifier: MIT
// The field saved as a picture, PNG or SVG, or copied to the clipboard, with
// its caption: from the pure parts to the real window read by virtual
// beacons on real ptys.
#include "app/fieldmenu/fieldimage.h"
#include "app/mainform.h"
#include "app/precision/TPrecisionPanel.h"
#include "field/TShape.h"
#include "positioning/triangulation.h"
#include "support/badpaths.h"
#include "support/beaconwindow.h"
#include "support/eventloop.h"
#include "support/filedialogdriver.h"
#include "support/fsuid.h"
#include "support/menudriver.h"
#include "support/modalcatcher.h"
#include "support/testenv.h"
#include "virtualbeacon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTransform>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>
#include <optional>

using beacons::FieldPoint;
using beacons::Side;
using Format = std::optional<FieldImageFormat>;

// Lets an optional format travel through QTest's data tables as a column. An empty optional stands
// for a name that gives no picture format.
Q_DECLARE_METATYPE(Format)

namespace {

const QString ApplicationTitle = QStringLiteral("Démonstration balises laser");
const QString SaveText = QStringLiteral("Enregistrer l'image du terrain…");
const QString CopyText = QStringLiteral("Copier l'image");
const QString ImageDialog = QStringLiteral("FieldImageDialog");
// The %1 takes the whole path. Cases compare only the start of the message with this, because the
// text after the colon comes from the system and varies.
const QString WriteFailure = QStringLiteral("Impossible d'enregistrer l'image du terrain %1 : ");
// Compared whole, unlike the write failure: this refusal is decided on the name alone and carries
// no system reason.
const QString OtherFormat = QStringLiteral(
    "Le fichier %1 n'est ni une image PNG ni une image SVG : choisissez un nom finissant par "
    ".png ou .svg.");
const QString ReadSingleButton = QStringLiteral("RzButton4");

// Places where the virtual target is put. The first is set again before each case and the SVG case
// visits all three, so they must stay more than a couple of pixels apart on screen, or one dot
// could answer for two readings.
const FieldPoint Targets[] = {{0.5, 0.5}, {0.2523, 0.4343}, {0.7, 0.6}};

// The trail's amber, as the SVG writes it.
const QString TrailFill = QStringLiteral("#ffbe00");

// Group 1 is the date and time, group 2 everything after the first dash. "05/03/2024 07:08:09 —
// Distance : 3000 mm — non étalonné" gives "05/03/2024 07:08:09" and "Distance : 3000 mm — non
// étalonné"; the later dashes stay in group 2.
const QRegularExpression
    CaptionPattern(QStringLiteral("^(\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d) — (.*)$"));

// The green limit keeps the trail's amber out: #ffbe00 has green 190, well above 60, so a trail
// dot cannot pass for the target's mark.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// The limit is mid-grey, so the pale edges of smoothed letters are not counted as text.
bool isDark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// A file that is missing or cannot be opened gives the same empty array as an empty file. Callers
// compare with bytes they expect, so either one fails their check, and polling may go on while the
// file does not exist yet.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder under `dir`, relative to it.
QStringList everythingUnder(const QString &dir)
{
    QStringList found;
    // Hidden and system entries are listed too, so a temporary file whose name starts with a dot,
    // or a broken link, cannot go unnoticed in the checks that nothing was left behind.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(dir).relativeFilePath(it.next()));
    // The iterator promises no order; sorting lets a list taken before an action be compared with
    // one taken after it.
    found.sort();
    return found;
}

// What an SVG document draws: the centres of its ellipses and circles of a
// given fill, in the document's own pixels, and its texts.
struct SvgContent
{
    // Stays false until the whole document has been read without an error, so a default SvgContent
    // never counts as a good one.
    bool wellFormed = false;
    QVector<QPointF> centres;
    QStringList texts;
    QString description;
};

// Understands only the matrix(...) form. Other forms, a missing matrix or a wrong count of numbers
// give the identity, which leaves the element where its parent puts it.
QTransform svgTransform(QStringView text)
{
    static const QRegularExpression matrix(QStringLiteral("matrix\\(([^)]*)\\)"));
    const QRegularExpressionMatch match = matrix.match(text.toString());
    if (!match.hasMatch())
        return {};
    const QStringList n =
        match.captured(1).split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts);
    if (n.size() != 6)
        return {};
    // SVG writes a matrix in the order of QTransform's six arguments, the shift last:
    // matrix(1,0,0,1,10,20) moves a point 10 right and 20 down.
    return QTransform(n[0].toDouble(), n[1].toDouble(), n[2].toDouble(), n[3].toDouble(),
                      n[4].toDouble(), n[5].toDouble());
}

// Walks the document once with a stack of inherited fill and transform, one entry for each open
// element. An ellipse is thus judged by the fill in force around it, even when a parent group sets
// it, and its centre is mapped through all the enclosing transforms.
SvgContent readSvg(const QByteArray &svg, const QString &fill)
{
    SvgContent content;
    struct Inherited
    {
        QString fill;
        QTransform transform;
    };
    // The first entry stands for the outside of the root element. It is never popped in a
    // well-formed document, so there is always a parent to copy from.
    QVector<Inherited> stack{Inherited{}};
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            Inherited here = stack.constLast();
            const QXmlStreamAttributes attributes = xml.attributes();
            if (attributes.hasAttribute(QLatin1String("fill")))
                here.fill = attributes.value(QLatin1String("fill")).toString();
            // QTransform applies the left factor first, so the element's own transform must stand
            // on the left. With a shift of 10 inside a group scaled by 2, x = 1 becomes 11, then
            // 22; the other order would give 12.
            if (attributes.hasAttribute(QLatin1String("transform")))
                here.transform =
                    svgTransform(attributes.value(QLatin1String("transform"))) * here.transform;
            // An absent attribute reads as 0, which is also SVG's default for cx and cy.
            const auto number = [&](const char *name) {
                return attributes.value(QLatin1String(name)).toDouble();
            };
            if ((xml.name() == QLatin1String("ellipse") || xml.name() == QLatin1String("circle")) &&
                here.fill.compare(fill, Qt::CaseInsensitive) == 0)
                content.centres.append(here.transform.map(QPointF(number("cx"), number("cy"))));
            // readElementText reads on past the element's end tag, so text and desc must not be
            // pushed: no end element will come to pop them. Child elements are allowed in a text
            // because it may be split into spans; without that option they would be an error.
            if (xml.name() == QLatin1String("text"))
                content.texts.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            else if (xml.name() == QLatin1String("desc"))
                content.description = xml.readElementText();
            else
                stack.append(here);
        } else if (xml.isEndElement()) {
            // Matches the push made for this element at its start.
            stack.removeLast();
        }
    }
    // The loop also ends at the first error, so reaching this line proves nothing by itself; the
    // reader has to be asked.
    content.wellFormed = !xml.hasError();
    return content;
}

// Answers "Remplacer" in the replace question on screen.
bool confirmReplacing()
{
    // Returns false when another box, or none, is on top, so a caller cannot confirm the wrong
    // question by accident.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || box->objectName() != QLatin1String("ReplaceFileBox"))
        return false;
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons) {
        if (button->text() == QLatin1String("Remplacer")) {
            // The click may close the box, so the loop is left at once and touches no other
            // button.
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace

// One beacon pair and one window holder serve all the cases, while the folder and the box catcher
// are made anew for each. A case first writes its settings if it needs some, then starts the form,
// opens the link if it has to read, and only then reads, saves or copies.
class TestFieldImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Pure parts.
    void formatFromTheName_data();
    void formatFromTheName();
    void caption_data();
    void caption();

    // The real window.
    void itemsLastInTheFieldsMenu();
    void pngOfTheField();
    void svgOfTheField();
    void fileFormatFollowsTheName_data();
    void fileFormatFollowsTheName();
    void captionOfTheField_data();
    void captionOfTheField();
    void replacedOnlyWhenConfirmed();
    void refusedWrite_data();
    void refusedWrite();
    void copiedToTheClipboard();
    void refusedDuringAReadingWaitsForItsEnd();

private:
    // Must be called before startForm() for the form to start with these settings. It has to
    // return void, since a failing QVERIFY returns without a value.
    void writeSettings(const QByteArray &extra = {}) { QVERIFY(m_window->writeSettings(extra)); }
    void startForm() { QVERIFY(m_window->start()); }
    TMainForm *form() const { return m_window->form(); }
    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        return m_window->child<T>(name);
    }
    QWidget *terrain() const { return m_window->terrain(); }
    QMenu *menu() const { return m_window->fieldMenu(); }
    QAction *action(const char *name) const { return m_window->action(name); }
    QPoint centreFor(int a, int b) const;
    // Goes through the one-byte angles of the two beacons, so the expected point carries the same
    // rounding as a real reading and can be compared exactly with the mark on screen.
    QPoint centreFor(FieldPoint target) const
    {
        return centreFor(beacons::angleByteFor(Side::A, target),
                         beacons::angleByteFor(Side::B, target));
    }

    bool choose(const char *actionName) { return m_window->chooseFromField(actionName); }
    // Saves the field from its menu, answering the file dialog with `path`;
    // the choice is acted upon before this returns.
    bool saveAs(const QString &path);
    bool openLinkAndSweep() { return m_window->openLinkAndSweep(); }
    bool readAt(FieldPoint target);

    QString m_home;
    // Declared before the window, which is built on it: members are destroyed in reverse order, so
    // the beacons outlive their user.
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    std::unique_ptr<BeaconWindow> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Made in init() and deleted in cleanup(), so the boxes it has counted are those of the
    // current case.
    ModalCatcher *boxes = nullptr;
};

void TestFieldImage::initTestCase()
{
    // The temporary configuration home comes first, so that the application and the window are set
    // up with it already in place.
    m_home = useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
    m_window = std::make_unique<BeaconWindow>(*m_beacons, m_home);
}

void TestFieldImage::init()
{
    // The beacons are shared, so a fault or a target left by the previous case has to be undone
    // here; one case leaves them silent.
    m_beacons->setFault(beacons::Fault::None);
    m_beacons->setTarget(Targets[0]);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A step run as an ordinary user reaches into the folder; only what a
    // case locks on purpose refuses it.
    QVERIFY(openToEveryUser(m_dir->path()));
    boxes = new ModalCatcher(this);
    // Puts back plain settings, so a trail or a calibration asked for by one case does not reach
    // the next.
    writeSettings();
}

void TestFieldImage::cleanup()
{
    // The window goes first, while the box catcher is still there for anything its closing might
    // open. The folder goes last and is removed from the disk with its contents.
    m_window->close();
    delete boxes;
    boxes = nullptr;
    m_dir.reset();
}

// Needs a started form, whose baseline and origin it reads. The result is in the field's own
// pixels, which are also those of the top part of a saved picture.
QPoint TestFieldImage::centreFor(int a, int b) const
{
    const TTriangulation at = triangulate(quint8(a), quint8(b), form()->baseline());
    return {form()->originX() + at.Rx, form()->originY() + at.Ry};
}

bool TestFieldImage::saveAs(const QString &path)
{
    // The dialog is answered only if the menu really offered the action. True means that a path
    // was given, not that a file was written: refused writes return true as well.
    if (!choose("actSaveFieldImage") || !answerFileDialog(ImageDialog, path))
        return false;
    QCoreApplication::processEvents();
    return true;
}

bool TestFieldImage::readAt(FieldPoint target)
{
    // The target has to move before the reading is asked for. Success needs both a finished
    // reading and the mark standing exactly where the two angles put it.
    m_beacons->setTarget(target);
    return m_window->readOnce() &&
           child<TShape>(QStringLiteral("shTarget"))->centre() == centreFor(target);
}

// ---------------------------------------------------------------- pure parts

void TestFieldImage::formatFromTheName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Format>("format");

    QTest::newRow("png") << "/tmp/terrain.png" << Format(FieldImageFormat::Png);
    QTest::newRow("PNG in capitals") << "/tmp/TERRAIN.PNG" << Format(FieldImageFormat::Png);
    QTest::newRow("svg") << "/tmp/terrain.svg" << Format(FieldImageFormat::Svg);
    QTest::newRow("Svg mixed") << "terrain.Svg" << Format(FieldImageFormat::Svg);
    // Both extensions are known ones, so taking the first instead of the last would give SVG here.
    QTest::newRow("two dots, the last counts")
        << "terrain.svg.png" << Format(FieldImageFormat::Png);
    QTest::newRow("another picture format") << "/tmp/terrain.jpg" << Format();
    QTest::newRow("no extension") << "/tmp/terrain" << Format();
    // The last dot of the path belongs to the folder, so a search through the whole path instead
    // of the file name would go astray.
    QTest::newRow("png in the folder's name only") << "/tmp/images.png/terrain" << Format();
    // Ends in "png" but has no dot, which catches a test on the bare ending.
    QTest::newRow("a name that is only the extension") << "/tmp/png" << Format();
}

void TestFieldImage::formatFromTheName()
{
    QFETCH(QString, path);
    QFETCH(Format, format);
    QCOMPARE(fieldImageFormat(path), format);
}

void TestFieldImage::caption_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<int>("distanceMm");
    QTest::addColumn<bool>("calibrated");
    QTest::addColumn<int>("readings");
    QTest::addColumn<QString>("text");

    // Day, month, hour, minute and second all have one digit, so each must be padded with a zero;
    // the 12 milliseconds must not show.
    const QDateTime morning(QDate(2024, 3, 5), QTime(7, 8, 9, 12));
    QTest::newRow("nominal, no run")
        << morning << 3000 << false << 0
        << "05/03/2024 07:08:09 — Distance : 3000 mm — non étalonné — Lectures de précision : 0";
    // A distance of six digits shows that no thousands separator gets in.
    QTest::newRow("calibrated, with a run")
        << QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59)) << 100000 << true << 80
        << "16/12/2026 23:59:59 — Distance : 100000 mm — étalonné — Lectures de précision : 80";
}

void TestFieldImage::caption()
{
    QFETCH(QDateTime, time);
    QFETCH(int, distanceMm);
    QFETCH(bool, calibrated);
    QFETCH(int, readings);
    QFETCH(QString, text);
    QCOMPARE(fieldImageCaption({time, distanceMm, calibrated, readings}), text);
}

// ---------------------------------------------------------------- the window

void TestFieldImage::itemsLastInTheFieldsMenu()
{
    startForm();
    const QList<QAction *> items = menu()->actions();
    // The next lines count back from the end, so a shorter menu has to stop the case before an
    // index goes negative.
    QVERIFY(items.size() >= 4);
    QCOMPARE(items.at(items.size() - 4)->objectName(), QStringLiteral("actPlots"));
    QVERIFY(items.at(items.size() - 3)->isSeparator());
    QCOMPARE(items.at(items.size() - 2)->text(), SaveText);
    QCOMPARE(items.constLast()->text(), CopyText);
    // Both are offered before any reading, with the beacons closed.
    QVERIFY(action("actSaveFieldImage")->isEnabled());
    QVERIFY(action("actCopyFieldImage")->isEnabled());

    QVERIFY(choose("actSaveFieldImage"));
    QFileDialog *dialog = waitForFileDialog(ImageDialog);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Enregistrer l'image du terrain"));
    QCOMPARE(dialog->nameFilters(), QStringList({QStringLiteral("Images PNG (*.png)"),
                                                 QStringLiteral("Images SVG (*.svg)")}));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(answerFileDialog(ImageDialog, QString()));
    QCoreApplication::processEvents();
    QVERIFY(everythingUnder(m_dir->path()).isEmpty());
    QVERIFY(boxes->boxes().isEmpty());
}

void TestFieldImage::pngOfTheField()
{
    startForm();
    QVERIFY(openLinkAndSweep());
    QVERIFY(readAt(Targets[0]));
    // Grabbed before saving, as the reference. Both pictures are brought to one format without
    // alpha, because images in different formats would not compare equal.
    const QImage onScreen = terrain()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = m_dir->filePath(QStringLiteral("terrain.png"));
    QVERIFY(saveAs(path));
    QVERIFY(boxes->boxes().isEmpty());

    QImage saved;
    QVERIFY(saved.load(path, "PNG"));
    saved = saved.convertToFormat(QImage::Format_RGB32);
    // The field as the window shows it, and a band under it.
    QCOMPARE(saved.width(), terrain()->width());
    QVERIFY(saved.height() > terrain()->height() + 8);
    QCOMPARE(saved.copy(QRect(QPoint(), terrain()->size())), onScreen);
    const QPoint centre = centreFor(Targets[0]);
    QVERIFY(isRed(saved.pixel(centre)));
    // A second point three pixels away shows a mark with some width, not a lone red pixel.
    QVERIFY(isRed(saved.pixel(centre + QPoint(3, 0))));
    // The band: a light ground with dark text in it.
    const QRect band(0, terrain()->height(), saved.width(), saved.height() - terrain()->height());
    // QRect's bottomRight() is the last pixel inside the band, so it can be read directly; no text
    // is expected in that corner.
    QCOMPARE(saved.pixel(band.bottomRight()), qRgb(255, 255, 255));
    int darkPixels = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            darkPixels += isDark(saved.pixel(x, y)) ? 1 : 0;
    // Asks for more than a few stray dark pixels, without depending on the font; the count is
    // printed on failure.
    QVERIFY2(darkPixels > 50, qPrintable(QString::number(darkPixels)));
    // The caption travels in the file too.
    QVERIFY(CaptionPattern.match(saved.text(QStringLiteral("Description"))).hasMatch());
}

void TestFieldImage::svgOfTheField()
{
    // Without the trail only the latest reading would be marked, and there would be no amber dots
    // to count.
    writeSettings("[Terrain]\nShowTrail=1\n");
    startForm();
    QVERIFY(openLinkAndSweep());
    for (const FieldPoint &target : Targets)
        QVERIFY(readAt(target));
    const QString path = m_dir->filePath(QStringLiteral("terrain.svg"));
    QVERIFY(saveAs(path));
    QVERIFY(boxes->boxes().isEmpty());

    const QByteArray svg = fileBytes(path);
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    // In the field's pixels; the document's size is in millimetres at the
    // screen's resolution.
    const QRectF box = renderer.viewBoxF();
    QCOMPARE(box.topLeft(), QPointF(0, 0));
    QCOMPARE(box.width(), qreal(terrain()->width()));
    QVERIFY(box.height() > terrain()->height() + 8);

    // One amber dot at each reading's place, drawn as a shape, not a picture.
    const SvgContent content = readSvg(svg, TrailFill);
    QVERIFY(content.wellFormed);
    // An exact count, so a doubled or leftover dot fails as surely as a missing one.
    QCOMPARE(content.centres.size(), int(std::size(Targets)));
    for (const FieldPoint &target : Targets) {
        const QPointF expected = centreFor(target);
        const bool found =
            std::any_of(content.centres.cbegin(), content.centres.cend(), [&](QPointF centre) {
                // One pixel of slack each way covers rounding in the written numbers and
                // transforms.
                return qAbs(centre.x() - expected.x()) <= 1.0 &&
                       qAbs(centre.y() - expected.y()) <= 1.0;
            });
        QVERIFY2(
            found,
            qPrintable(QStringLiteral("no dot at %1, %2").arg(expected.x()).arg(expected.y())));
    }
    // The caption, drawn as text and kept as the description.
    QVERIFY(CaptionPattern.match(content.description).hasMatch());
    // The caption may be wrapped into several text elements, so they are joined before the search.
    QVERIFY2(content.texts.join(QLatin1Char(' ')).contains(QStringLiteral("Distance : 3000 mm")),
             qPrintable(content.texts.join(QLatin1Char('|'))));
    // A list matches whole entries only, so this needs an element that reads just "A"; a letter
    // inside the caption does not count.
    QVERIFY(content.texts.contains(QStringLiteral("A")));
}

void TestFieldImage::fileFormatFollowsTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");

    // The eight bytes that open a PNG file. The hex escape ends at the P, which is not a hex
    // digit.
    QTest::newRow("png") << "terrain.png" << QByteArray("\x89PNG\r\n\x1a\n");
    QTest::newRow("PNG") << "TERRAIN.PNG" << QByteArray("\x89PNG\r\n\x1a\n");
    QTest::newRow("svg") << "terrain.svg" << QByteArray("<?xml");
    QTest::newRow("SVG") << "Terrain.SVG" << QByteArray("<?xml");
}

void TestFieldImage::fileFormatFollowsTheName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    startForm();
    const QString path = m_dir->filePath(name);
    QVERIFY(saveAs(path));
    QVERIFY(fileBytes(path).startsWith(start));
    // Nothing beside it: the temporary file became the picture.
    QCOMPARE(everythingUnder(m_dir->path()), QStringList{name});
    QVERIFY(boxes->boxes().isEmpty());
}

void TestFieldImage::captionOfTheField_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("precisionReadings");
    QTest::addColumn<QString>("facts");

    QTest::newRow("nominal") << QByteArray() << 0
                             << "Distance : 3000 mm — non étalonné — Lectures de précision : 0";
    QTest::newRow("distance from the settings")
        << QByteArray("[Terrain]\nBaselineMm=2000\n") << 0
        << "Distance : 2000 mm — non étalonné — Lectures de précision : 0";
    // The distance stays at 3000 here: a stored calibration changes the word in the caption, not
    // the figure.
    QTest::newRow("calibrated")
        << QByteArray("[Etalonnage]\nPoints=5\nBeaconAX=-40\nBeaconAY=-40\nBeaconAOffset=2\n"
                      "BeaconBX=3040\nBeaconBY=-40\nBeaconBOffset=-3\nResidual=0.4\n")
        << 0 << "Distance : 3000 mm — étalonné — Lectures de précision : 0";
    QTest::newRow("a precision run")
        << QByteArray() << 3 << "Distance : 3000 mm — non étalonné — Lectures de précision : 3";
}

void TestFieldImage::captionOfTheField()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, precisionReadings);
    QFETCH(QString, facts);

    writeSettings(settings);
    startForm();
    // The panel must be there before the first reading, or that reading would not belong to the
    // run and the count would fall short.
    if (precisionReadings > 0) {
        QVERIFY(openLinkAndSweep());
        QVERIFY(choose("actPrecision"));
        QTRY_VERIFY(form()->findChild<TPrecisionPanel *>());
        for (int i = 0; i < precisionReadings; ++i)
            QVERIFY(readAt(Targets[0]));
    }
    const QString path = m_dir->filePath(QStringLiteral("terrain.svg"));
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(saveAs(path));
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(boxes->boxes().isEmpty());

    const SvgContent content = readSvg(fileBytes(path), TrailFill);
    const QRegularExpressionMatch match = CaptionPattern.match(content.description);
    QVERIFY2(match.hasMatch(), qPrintable(content.description));
    QCOMPARE(match.captured(2), facts);
    const QDateTime time =
        QDateTime::fromString(match.captured(1), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    QVERIFY(time.isValid());
    // The caption keeps whole seconds, so the lower bound is cut to its second. If saving starts
    // at 10:00:05.700, a caption of 10:00:05 is earlier than that but not than 10:00:05.000.
    QVERIFY(time >= before.addMSecs(-before.time().msec()) && time <= after);
    // The drawn text says the same, whichever way it wrapped.
    QString drawn = content.texts.join(QLatin1Char(' '));
    // Line breaks and padding inside the drawn text become single spaces, so the wrapped caption
    // can be compared with the one-line description.
    drawn.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    QVERIFY2(drawn.contains(content.description), qPrintable(drawn));
}

void TestFieldImage::replacedOnlyWhenConfirmed()
{
    startForm();
    const QString path = m_dir->filePath(QStringLiteral("ancien.png"));
    {
        // The inner block closes the file, so its bytes are on the disk before the form meets it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("garder");
    }
    // The catcher must leave the question open here, as the case answers it itself, once each way.
    boxes->setDismiss(false);

    // Kept: the default answer.
    QVERIFY(saveAs(path));
    QTRY_COMPARE(boxes->openBoxes(), 1);
    QCOMPARE(boxes->boxes().constLast().objectName, QStringLiteral("ReplaceFileBox"));
    QCOMPARE(boxes->boxes().constLast().text,
             QStringLiteral("Le fichier ancien.png existe déjà.\nVoulez-vous le remplacer ?"));
    boxes->dismissAll();
    QTRY_COMPARE(boxes->openBoxes(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(fileBytes(path), QByteArray("garder"));

    // Replaced.
    QVERIFY(saveAs(path));
    QTRY_COMPARE(boxes->openBoxes(), 1);
    QVERIFY(confirmReplacing());
    // The write follows the answer to the box, so the file is polled until the old text has given
    // way to a picture.
    QTRY_VERIFY(fileBytes(path).startsWith("\x89PNG"));
    // Two questions and nothing more: no error box came with either answer.
    QCOMPARE(boxes->boxes().size(), 2);
    QCOMPARE(everythingUnder(m_dir->path()), QStringList{QStringLiteral("ancien.png")});
}

void TestFieldImage::refusedWrite_data()
{
    // "kind" chooses the path, "byTheSystem" which message is expected, and "replacing" whether a
    // question comes before the error, making two boxes instead of one.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("byTheSystem");
    QTest::addColumn<bool>("replacing");

    // A folder closed to writes refuses root too, the step being run as an
    // ordinary user.
    QTest::newRow("folder closed to writes") << "locked" << true << false;
    QTest::newRow("missing folder") << "missing" << true << false;
    QTest::newRow("file used as a folder") << "file as folder" << true << false;
    // It exists: the operator is asked first, and confirms.
    QTest::newRow("name of a folder") << "folder" << true << true;
    QTest::newRow("another picture format") << "jpg" << false << false;
    QTest::newRow("no extension") << "bare" << false << false;
}

void TestFieldImage::refusedWrite()
{
    QFETCH(QString, kind);
    QFETCH(bool, byTheSystem);
    QFETCH(bool, replacing);

    const QString dir = m_dir->path();
    QString path;
    if (kind == QLatin1String("locked"))
        path = makeBadPath(BadPath::LockedDirectory, dir, QStringLiteral("terrain.png"));
    else if (kind == QLatin1String("missing"))
        path = makeBadPath(BadPath::MissingDirectory, dir, QStringLiteral("terrain.png"));
    else if (kind == QLatin1String("file as folder"))
        path = makeBadPath(BadPath::FileAsDirectory, dir, QStringLiteral("terrain.svg"));
    else if (kind == QLatin1String("folder") && QDir(dir).mkdir(QStringLiteral("dossier.png")))
        path = m_dir->filePath(QStringLiteral("dossier.png"));
    else if (kind == QLatin1String("jpg"))
        path = m_dir->filePath(QStringLiteral("terrain.jpg"));
    else if (kind == QLatin1String("bare"))
        path = m_dir->filePath(QStringLiteral("terrain"));
    // An unknown kind, or a folder that could not be made, leaves the path empty and stops the
    // case here.
    QVERIFY(!path.isEmpty());
    // Taken once the obstacle is in place, so the locked folder or the file used as a folder is
    // part of what must remain unchanged.
    const QStringList before = everythingUnder(dir);

    startForm();
    // The replace question is answered by a click of its own, after which
    // the error box comes and is dismissed as any other.
    if (replacing) {
        // Called for each new box. The question is left open and the click is queued for the next
        // pass of the event loop, when the box is up and can take it; the error box that follows
        // turns dismissing on again.
        boxes->setOnNewBox([this] {
            const bool question =
                boxes->boxes().constLast().objectName == QLatin1String("ReplaceFileBox");
            boxes->setDismiss(!question);
            if (question)
                QTimer::singleShot(0, qApp, [] { confirmReplacing(); });
        });
    }
    // Runs however the case ends, including the early return of a failed check, so the catcher
    // goes back to dismissing boxes during cleanup.
    const auto forget = qScopeGuard([this] {
        boxes->setOnNewBox({});
        boxes->setDismiss(true);
    });
    {
        // Root would write through the folder's mode.
        const FsUidGuard ordinaryUser;
        QVERIFY(saveAs(path));
        if (replacing) {
            QTRY_COMPARE(boxes->boxes().size(), 1);
            QCOMPARE(boxes->boxes().first().objectName, QStringLiteral("ReplaceFileBox"));
        }
        // The wait stays inside the block so that the ordinary user's rights last until the write
        // has been tried and its error shown.
        QTRY_COMPARE(boxes->boxes().size(), replacing ? 2 : 1);
    }
    const ModalCatcher::Box box = boxes->boxes().constLast();
    QCOMPARE(box.objectName, QStringLiteral("GeneralErrorBox"));
    QCOMPARE(box.title, ApplicationTitle);
    QCOMPARE(box.iconKind, int(QMessageBox::Critical));
    if (byTheSystem) {
        // The system's reason follows.
        const QString opening = WriteFailure.arg(path);
        QVERIFY2(box.text.startsWith(opening) && box.text.size() > opening.size() + 1,
                 qPrintable(box.text));
    } else {
        QCOMPARE(box.text, OtherFormat.arg(path));
    }
    // Not a byte of a picture, nor a temporary file left behind.
    QCOMPARE(everythingUnder(dir), before);
    // One more pass of the event loop gives a late extra box the chance to appear before the count
    // is checked again.
    QTest::qWait(0);
    QCOMPARE(boxes->boxes().size(), replacing ? 2 : 1);
}

void TestFieldImage::copiedToTheClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("avant"));
    // The platform keeps what is set, or this test cannot read it back.
    QCOMPARE(clipboard->text(), QStringLiteral("avant"));

    startForm();
    QVERIFY(openLinkAndSweep());
    // Another place than the one set before each case, so the red pixel looked for below comes
    // from this reading.
    QVERIFY(readAt(Targets[1]));
    QVERIFY(choose("actCopyFieldImage"));
    // Converting a null image gives a null image, so the check that follows still tells when the
    // clipboard holds no picture.
    const QImage copied = clipboard->image().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!copied.isNull());
    const QImage onScreen = terrain()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(copied.width(), terrain()->width());
    QVERIFY(copied.height() > terrain()->height() + 8);
    QCOMPARE(copied.copy(QRect(QPoint(), terrain()->size())), onScreen);
    QVERIFY(isRed(copied.pixel(centreFor(Targets[1]))));
    // The caption band under the field.
    QCOMPARE(copied.pixel(copied.width() - 1, copied.height() - 1), qRgb(255, 255, 255));
    QVERIFY(everythingUnder(m_dir->path()).isEmpty());
    QVERIFY(boxes->boxes().isEmpty());
}

void TestFieldImage::refusedDuringAReadingWaitsForItsEnd()
{
    startForm();
    QVERIFY(openLinkAndSweep());
    // The beacons hold their replies until the picture has been asked for
    // inside the reading's wait; the reading then ends on them.
    m_beacons->setFault(beacons::Fault::NoAnswer);
    // Long enough that the reading cannot time out while the menu and the dialog are being worked;
    // only the replies sent below end it.
    form()->setReadingDeadlineMs(60000);
    QVector<bool> boxDuringReading;
    // Notes, as each box opens, whether a reading was in progress at that moment; the order is
    // judged from this at the end.
    boxes->setOnNewBox([&] { boxDuringReading.append(form()->reading()); });
    const auto forget = qScopeGuard([this] { boxes->setOnNewBox({}); });
    // The "missing" folder is never made, so the write is bound to fail and call for an error box.
    const QString path = m_dir->filePath(QStringLiteral("missing/terrain.png"));
    auto *readSingle = child<QAbstractButton>(ReadSingleButton);
    // A click on a disabled button does nothing, and the queued step would then run with no
    // reading in progress.
    QVERIFY(idleUntil([readSingle] { return readSingle->isEnabled(); }));
    bool chosen = false;
    // Runs in the reading's first pass of the event loop.
    QTimer::singleShot(0, this, [&] {
        QVERIFY(form()->reading());
        chosen = saveAs(path);
        QVERIFY(form()->reading());
        // 0x64 is 100, the angle expected from both beacons in the check on the mark below. The
        // length is given because the bytes are raw data, not a text.
        m_beacons->a().sendRaw(QByteArray("\x64\xFF", 2));
        m_beacons->b().sendRaw(QByteArray("\x64\xFF", 2));
    });
    QTest::mouseClick(readSingle, Qt::LeftButton);
    QVERIFY(!form()->reading());
    QVERIFY(chosen);
    QCOMPARE(child<TShape>(QStringLiteral("shTarget"))->centre(), centreFor(100, 100));

    QTRY_COMPARE(boxes->boxes().size(), 1);
    // Exactly one box, opened when no reading was in progress: the refusal was held back until the
    // end, not lost or shown twice.
    QCOMPARE(boxDuringReading, QVector<bool>{false});
    QVERIFY(boxes->boxes().first().text.startsWith(WriteFailure.arg(path)));
    QVERIFY(everythingUnder(m_dir->path()).isEmpty());
}

// The class with Q_OBJECT lives in this source file, so the moc output has to be included here for
// its slots to be found and run.
QTEST_MAIN(TestFieldImage)
#include "tst_fieldimage.moc"
