// SPDX-License-Identifier: MIT
#include "app/fieldmenu/fieldimageitem.h"

#include "app/dialogs/savefiledialog.h"
#include "app/errorhold.h"
#include "app/fieldmenu/baselinechoice.h"
#include "app/fieldmenu/fieldimage.h"
#include "app/precision/precisionview.h"
#include "app/precision/tablecalibration.h"
#include "base/errors.h"
#include "positioning/precisionrun.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

#include <memory>

namespace {
// Offers the field's picture from two menu actions, one saving it to a file and one copying it to
// the clipboard. Both build the caption from the current time, the distance, the calibration and
// the count of precision readings, then have the field drawn. Saving draws at once and writes only
// when the file dialog hands back a path; copying needs no dialog and ends in a single step.
const QString SaveText = QStringLiteral("Enregistrer l'image du terrain…");
const QString CopyText = QStringLiteral("Copier l'image");
const QString DialogCaption = QStringLiteral("Enregistrer l'image du terrain");
const QString DialogFilter = QStringLiteral("Images PNG (*.png);;Images SVG (*.svg)");
const QString OtherFormat = QStringLiteral(
    "Le fichier %1 n'est ni une image PNG ni une image SVG : choisissez un nom finissant par "
    ".png ou .svg");

// The field as it stood when the operator asked, in both formats: the file's
// name, chosen later, picks one.
struct Picture
{
    QImage image;
    QByteArray svg;
};
} // namespace

TFieldImageItem::TFieldImageItem(QWidget &field, TBaselineChoice &baseline,
                                 TTableCalibration &calibration, const TPrecisionView &precision,
                                 TErrorHold &errors, QWidget &window, QObject *parent)
    : QObject(parent), m_field(field), m_baseline(baseline), m_calibration(calibration),
      m_precision(precision), m_errors(errors), m_window(window),
      m_save(new QAction(SaveText, this)), m_copy(new QAction(CopyText, this))
{
    m_save->setObjectName(QStringLiteral("actSaveFieldImage"));
    m_copy->setObjectName(QStringLiteral("actCopyFieldImage"));
    connect(m_save, &QAction::triggered, this, [this] { m_errors.run([this] { save(); }); });
    connect(m_copy, &QAction::triggered, this, [this] { m_errors.run([this] { copy(); }); });
}

QString TFieldImageItem::caption()
{
    // The values fill TFieldImageFacts by position, so their order must match its fields. Asking
    // for the distance may read the store and report an error, yet a caption still comes out.
    return fieldImageCaption({QDateTime::currentDateTime(), m_baseline.mm(),
                              m_calibration.inForce(), m_precision.run().summary().count});
}

void TFieldImageItem::save()
{
    // One text serves both formats, so the PNG and the SVG carry the same time.
    const QString text = caption();
    // The callback outlives save(), so it owns the picture through a shared pointer; copies of the
    // callback share it instead of duplicating the image.
    const auto picture = std::make_shared<const Picture>(
        Picture{fieldImage(m_field, text), fieldSvg(m_field, text)});
    askFileToWrite(&m_window, m_errors, QStringLiteral("FieldImageDialog"), DialogCaption,
                   DialogFilter, ExistingFile::Replace, [picture](const QString &path) {
                       const std::optional<FieldImageFormat> format = fieldImageFormat(path);
                       // A name such as "terrain.jpg" raises here, before anything is written.
                       if (!format)
                           throw EAppError(OtherFormat.arg(path));
                       // The PNG is encoded only if chosen, and before the write begins: an
                       // encoding failure leaves an existing file as it was.
                       writeFieldImage(path, *format == FieldImageFormat::Svg
                                                 ? picture->svg
                                                 : pngBytes(picture->image));
                   });
}

void TFieldImageItem::copy()
{
    QGuiApplication::clipboard()->setImage(fieldImage(m_field, caption()));
}
