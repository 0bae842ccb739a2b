// SPDX-License-Identifier: MIT
#include "app/widgets/TRzStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSizeGrip>

namespace {
// Builds a bar of three panes side by side: the message pane takes the spare width, while the
// version and grip panes keep fixed ones. The message and version panes share one frame colour,
// from flatFrameColor(). The message pane reads it at each paint and draws its frame by hand; the
// version pane gets it once, at construction, as its text colour.
constexpr int VersionPaneWidth = 100;
constexpr int GripPaneWidth = 20;
constexpr int VersionGap = 4;
const QColor Navy(0, 0, 128);

void setTextColor(QWidget *w, QPalette::ColorRole role, const QColor &color)
{
    // Changes a copy of the widget's own palette, so that its other roles keep their colours.
    QPalette pal = w->palette();
    pal.setColor(role, color);
    w->setPalette(pal);
}
} // namespace

QColor flatFrameColor(const QPalette &palette)
{
    return palette.color(QPalette::Dark);
}

TRzStatusPane::TRzStatusPane(QWidget *parent) : QLabel(parent)
{
    // Room for the frame, drawn by hand: a plain frame of the label itself
    // would take the navy of its text.
    setContentsMargins(1, 1, 1, 1);
}

void TRzStatusPane::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setPen(flatFrameColor(palette()));
    // A one-pixel pen covers one pixel more than the rectangle's width and height, hence the -1:
    // without it the right and bottom edges would fall outside the pane.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TRzStatusBar::TRzStatusBar(const QString &versionText, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RzStatusBar"));
    setFixedHeight(BarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_statusPane = new TRzStatusPane(this);
    m_statusPane->setObjectName(QStringLiteral("StatusPane"));
    m_statusPane->setIndent(3);
    setTextColor(m_statusPane, QPalette::WindowText, Navy);
    // The only pane with a stretch: in a bar 400 pixels wide it gets 400 - 100 - 20 = 280.
    row->addWidget(m_statusPane, 1);

    auto *versionFrame = new QFrame(this);
    versionFrame->setObjectName(QStringLiteral("RzVersionInfoStatus1"));
    versionFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    // A plain frame takes the text colour; the labels inside set their own.
    setTextColor(versionFrame, QPalette::WindowText, flatFrameColor(versionFrame->palette()));
    versionFrame->setFixedWidth(VersionPaneWidth);
    auto *versionRow = new QHBoxLayout(versionFrame);
    versionRow->setContentsMargins(3, 0, 0, 0);
    versionRow->setSpacing(VersionGap);
    auto *caption = new QLabel(QStringLiteral("Version"), versionFrame);
    caption->setObjectName(QStringLiteral("VersionCaption"));
    setTextColor(caption, QPalette::WindowText, palette().color(QPalette::Highlight));
    auto *number = new QLabel(versionText, versionFrame);
    number->setObjectName(QStringLiteral("VersionNumber"));
    setTextColor(number, QPalette::WindowText, Navy);
    versionRow->addWidget(caption);
    versionRow->addWidget(number);
    // Takes up the width left in the fixed pane, so the caption and the number stay together at
    // its left.
    versionRow->addStretch(1);
    m_versionPane = versionFrame;
    row->addWidget(versionFrame);

    auto *gripPane = new QWidget(this);
    gripPane->setObjectName(QStringLiteral("RzStatusPane1"));
    gripPane->setFixedWidth(GripPaneWidth);
    auto *gripRow = new QHBoxLayout(gripPane);
    gripRow->setContentsMargins(0, 0, 0, 0);
    // A size grip resizes the top-level window it lies in, so it needs no connection here; the
    // alignment keeps it in the bar's bottom right corner.
    gripRow->addWidget(new QSizeGrip(gripPane), 0, Qt::AlignRight | Qt::AlignBottom);
    row->addWidget(gripPane);
}
