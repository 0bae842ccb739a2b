// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

class QAction;
class TErrorHold;

// One plot of the readings: drawn with QPainter from what it shows each time
// it is painted, so that a reading costs one update() and the drawing
// happens only when the plot is in sight. Its context menu saves it as a
// PNG or SVG picture, drawn as it stood when the operator asked.
class TPlotWidget : public QWidget
{
    Q_OBJECT

public:
    TPlotWidget(TErrorHold &errors, const QString &title, QWidget *parent);

    // How far back the plot looks, in seconds from the newest reading.
    void setWindowSeconds(double seconds);
    double windowSeconds() const { return m_windowS; }
    QString title() const { return m_title; }

    // The plot in the widget's own pixels, and as an SVG document.
    QImage image();
    QByteArray svg();
    // "Enregistrer le tracé…", as the context menu offers it.
    QAction *saveAction() const { return m_save; }

protected:
    // Draws the whole plot into `bounds`.
    virtual void paintPlot(QPainter &painter, const QRect &bounds) const = 0;

    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void save();

    TErrorHold &m_errors;
    QString m_title;
    double m_windowS = 30.0;
    QAction *m_save;
};

// Writes `bytes` to `path` as a whole (a temporary file beside it renamed
// over it), or raises EAppError naming the plot's file and the reason.
void writePlotFile(const QString &path, const QByteArray &bytes);
