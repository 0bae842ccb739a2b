// SPDX-License-Identifier: MIT
#include "app/fieldmenu/fieldimage.h"

#include "base/errors.h"
#include "field/TTerrainPanel.h"

#include "base/filewriter.h"
#include <QBuffer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

#include <algorithm>

namespace {

// Draws a field widget with a caption band under it, as a raster image or as SVG, and turns the
// result into bytes for a file. Both formats take the same path: the caption is measured first,
// the picture's size follows from it, and one painting routine fills whichever device it is given.
// The widget is rendered live, so what it shows at the time of the call is what the picture holds.
const QString CaptionFormat =
    QStringLiteral("%1 — Distance : %2 mm — %3 — Lectures de précision : %4");
const QString Calibrated = QStringLiteral("étalonné");
const QString NotCalibrated = QStringLiteral("non étalonné");
const QString CaptionTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");
const QString WriteFailure = QStringLiteral("Impossible d'enregistrer l'image du terrain %1 : %2");
const QString EncodeFailure = QStringLiteral("Impossible de composer l'image du terrain");
const QString SvgTitle = QStringLiteral("Terrain");

// White under black text: the caption reads on paper as on screen.
constexpr int CaptionPadding = 4;
const QColor CaptionBackground(255, 255, 255);
const QColor CaptionText(0, 0, 0);
constexpr int CaptionFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

// The caption wraps at spaces rather than being cut when the field is
// narrower than one line of it.
QRect captionTextRect(const QWidget &field, const QString &caption)
{
    // A field 400 pixels wide leaves 392 for the text; one of 8 or less would leave nothing, so
    // the width stops at 1.
    const int width = std::max(1, field.width() - 2 * CaptionPadding);
    // The tall rectangle only gives the wrapped text room to grow; the height it really needs is
    // all that is kept. Measuring and drawing must share font and flags, or the lines would not
    // fit the band.
    const QRect needed =
        QFontMetrics(field.font()).boundingRect(QRect(0, 0, width, 1 << 16), CaptionFlags, caption);
    return {CaptionPadding, field.height() + CaptionPadding, width, needed.height()};
}

QSize pictureSize(const QWidget &field, const QRect &text)
{
    // QRect::bottom() is the last row inside the rectangle, hence the 1. With a field 300 high and
    // text 16 high, the text covers rows 304 to 319 and the picture is 324 high.
    return {field.width(), text.bottom() + 1 + CaptionPadding};
}

void paintPicture(QPainter &painter, QWidget &field, const QString &caption, const QRect &text)
{
    // Controls over the field are out of the picture; hidden and shown again
    // before the event loop runs, they never leave the screen.
    QList<QWidget *> controls;
    const QList<QWidget *> children = field.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // Only controls visible now are noted, so one that was already hidden is not shown by the
        // loop after the rendering.
        if (child->isVisible() && TTerrainPanel::isControl(child)) {
            child->hide();
            controls << child;
        }
    }
    field.render(&painter, QPoint(), QRegion(),
                 QWidget::DrawWindowBackground | QWidget::DrawChildren);
    for (QWidget *control : std::as_const(controls))
        control->show();
    const QSize size = pictureSize(field, text);
    painter.fillRect(QRect(0, field.height(), size.width(), size.height() - field.height()),
                     CaptionBackground);
    painter.setFont(field.font());
    painter.setPen(CaptionText);
    painter.drawText(text, CaptionFlags, caption);
}

} // namespace

std::optional<FieldImageFormat> fieldImageFormat(const QString &path)
{
    // Only what follows the last dot counts: "terrain.png.SVG" is an SVG, and a name without a dot
    // has no format.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
        return FieldImageFormat::Png;
    if (suffix.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
        return FieldImageFormat::Svg;
    return std::nullopt;
}

QString fieldImageCaption(const TFieldImageFacts &facts)
{
    // Each arg() fills the lowest marker left, so the calls must keep the order of %1 to %4.
    return CaptionFormat.arg(facts.time.toString(CaptionTimeFormat))
        .arg(facts.distanceMm)
        .arg(facts.calibrated ? Calibrated : NotCalibrated)
        .arg(facts.precisionReadings);
}

QImage fieldImage(QWidget &field, const QString &caption)
{
    const QRect text = captionTextRect(field, caption);
    QImage image(pictureSize(field, text), QImage::Format_RGB32);
    // The picture keeps the screen's resolution, so it prints at the size
    // it had on screen.
    const int dotsPerMetre = qRound(field.logicalDpiX() / 0.0254);
    // At 96 dots per inch, 96 / 0.0254 gives 3779.5, rounded to 3780 dots per metre.
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    // A new QImage holds uninitialised pixels; whatever the field leaves unpainted comes out
    // white.
    image.fill(CaptionBackground);
    QPainter painter(&image);
    paintPicture(painter, field, caption, text);
    painter.end();
    image.setText(QStringLiteral("Description"), caption);
    return image;
}

QByteArray fieldSvg(QWidget &field, const QString &caption)
{
    const QRect text = captionTextRect(field, caption);
    const QSize size = pictureSize(field, text);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // The view box equals the size, so one SVG unit is one pixel of the widget.
    generator.setViewBox(QRect(QPoint(), size));
    // At the screen's resolution, the widgets' fonts keep their size in pixels.
    generator.setResolution(field.logicalDpiX());
    generator.setTitle(SvgTitle);
    generator.setDescription(caption);
    QPainter painter(&generator);
    paintPicture(painter, field, caption, text);
    // The generator completes the document when painting ends; the buffer must not be read before.
    painter.end();
    return buffer.data();
}

QByteArray pngBytes(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A failed save raises here, so incomplete bytes never reach the caller.
    if (!image.save(&buffer, "PNG"))
        throw EAppError(EncodeFailure);
    return buffer.data();
}

void writeFieldImage(const QString &path, const QByteArray &bytes)
{
    writeWholeFile(path, bytes, WriteFailure);
}
