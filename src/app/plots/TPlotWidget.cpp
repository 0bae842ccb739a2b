// SPDX-License-Identifier: MIT
#include "app/plots/TPlotWidget.h"

#include "app/dialogs/savefiledialog.h"
#include "app/errorhold.h"
#include "app/fieldmenu/fieldimage.h"
#include "base/errors.h"
#include "base/filewriter.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QSvgGenerator>

#include <memory>

namespace {
const QString SaveText = QStringLiteral("Enregistrer le tracé…");
const QString DialogCaption = QStringLiteral("Enregistrer le tracé");
const QString DialogFilter = QStringLiteral("Images PNG (*.png);;Images SVG (*.svg)");
// The place %1 takes the path the operator chose; save() raises this before anything is written.
const QString OtherFormat = QStringLiteral(
    "Le fichier %1 n'est ni une image PNG ni une image SVG : choisissez un nom finissant par "
    ".png ou .svg");
const QString WriteFailure = QStringLiteral("Impossible d'enregistrer le tracé %1 : %2");

// The plot as it stood when the operator asked, in both formats: the
// file's name, chosen later, picks one.
struct Picture
{
    QImage image;
    QByteArray svg;
};
} // namespace

// The save action belongs to the widget and not to a menu, so saveAction() stays valid between one
// context menu and the next.
TPlotWidget::TPlotWidget(TErrorHold &errors, const QString &title, QWidget *parent)
    : QWidget(parent), m_errors(errors), m_title(title), m_save(new QAction(SaveText, this))
{
    // Drawn whole on every paint: nothing of the window shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(title);
    m_save->setObjectName(QStringLiteral("actSavePlot"));
    connect(m_save, &QAction::triggered, this, [this] { m_errors.run([this] { save(); }); });
}

void TPlotWidget::setWindowSeconds(double seconds)
{
    // An unchanged span costs no repaint. The exact comparison is enough for spans that are set
    // from the same few constants.
    if (seconds == m_windowS)
        return;
    m_windowS = seconds;
    update();
}

void TPlotWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The same virtual paintPlot() draws the screen, the PNG and the SVG, so a change to it shows
    // in all three.
    paintPlot(painter, rect());
}

void TPlotWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // popup(), not exec(): the readings go on while the menu is open.
    auto *menu = new QMenu(this);
    // Each request makes a new menu with the widget as parent. Without this attribute the closed
    // ones would pile up until the widget goes; m_save survives them because the menu does not own
    // it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_save);
    menu->popup(event->globalPos());
}

QImage TPlotWidget::image()
{
    QImage picture(size(), QImage::Format_RGB32);
    // At the screen's resolution, so that it prints at its size on screen.
    const int dotsPerMetre = qRound(logicalDpiX() / 0.0254);
    // At 96 dots per inch, 96 / 0.0254 rounds to 3780 dots per metre.
    picture.setDotsPerMeterX(dotsPerMetre);
    picture.setDotsPerMeterY(dotsPerMetre);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // A painter on an image does not start with the widget's font, and the axes are laid out from
    // that font's metrics: other text would not fit its margins.
    painter.setFont(font());
    paintPlot(painter, QRect(QPoint(), size()));
    painter.end();
    picture.setText(QStringLiteral("Title"), m_title);
    return picture;
}

QByteArray TPlotWidget::svg()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size());
    // One unit of the view box is one widget pixel, so paintPlot() needs no scaling.
    generator.setViewBox(QRect(QPoint(), size()));
    // The widget's fonts keep their size in pixels.
    generator.setResolution(logicalDpiX());
    generator.setTitle(m_title);
    QPainter painter(&generator);
    painter.setFont(font());
    paintPlot(painter, QRect(QPoint(), size()));
    // The generator writes the document to its device when painting ends; the buffer has to be
    // read after this.
    painter.end();
    return buffer.data();
}

void TPlotWidget::save()
{
    // Both pictures are drawn before the dialog opens, so readings that arrive while the operator
    // picks a name do not change them. The callback holds its own share of the pair and needs
    // nothing else from the widget.
    const auto picture = std::make_shared<const Picture>(Picture{image(), svg()});
    askFileToWrite(window(), m_errors, QStringLiteral("PlotImageDialog"), DialogCaption,
                   DialogFilter, ExistingFile::Replace, [picture](const QString &path) {
                       const std::optional<FieldImageFormat> format = fieldImageFormat(path);
                       if (!format)
                           throw EAppError(OtherFormat.arg(path));
                       // The PNG is encoded only once that format is chosen.
                       writePlotFile(path, *format == FieldImageFormat::Svg
                                               ? picture->svg
                                               : pngBytes(picture->image));
                   });
}

void writePlotFile(const QString &path, const QByteArray &bytes)
{
    writeWholeFile(path, bytes, WriteFailure);
}
