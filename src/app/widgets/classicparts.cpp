// SPDX-License-Identifier: MIT
#include "app/widgets/classicparts.h"

#include "app/widgets/TApdStatusLight.h"
#include "field/TShape.h"

#include <QLabel>
#include <QSpinBox>

namespace classic {

// Creates the window's small controls: each function constructs one widget under the given parent,
// sets its object name, place and look, and returns a plain pointer for the caller to keep. No
// state is held between calls. The label functions take their font from sansFont(), whose size is
// in pixels, so it does not follow the screen's DPI as a point size would.
QFont sansFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect place, bool bold)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setFont(sansFont(11, bold));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

TShape *makeBeaconMarker(QWidget *parent, const char *name, int left)
{
    auto *shape = new TShape(parent);
    shape->setObjectName(QString::fromLatin1(name));
    shape->setBounds(left, 8, 45, 41);
    shape->setBrushColor(clInfoBk);
    shape->setPen(clRed, 2);
    // The red pen of width 2 is set but not drawn yet, so making the pen visible later is enough
    // to outline the marker.
    shape->setPenVisible(false);
    return shape;
}

QLabel *makeBeaconLetter(QWidget *parent, const char *name, const QString &letter, QRect place)
{
    auto *label = new QLabel(letter, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setFont(sansFont(27, true));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAttribute(Qt::WA_TranslucentBackground);
    // A copy is changed and set back, because palette() gives read-only access; only the text
    // colour differs from the inherited palette.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, clNavy);
    label->setPalette(pal);
    return label;
}

TApdStatusLight *makeLight(QWidget *parent, const char *name, QPoint place)
{
    auto *light = new TApdStatusLight(parent);
    light->setObjectName(QString::fromLatin1(name));
    light->setLitColor(clLime);
    light->setNotLitColor(clGreen);
    light->move(place);
    return light;
}

QSpinBox *makeComEdit(QWidget *parent, const char *name, QRect place, int value)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(place);
    // Values outside 1 to 8 are clamped: a `value` of 12 would show as 8.
    edit->setRange(1, 8);
    edit->setValue(value);
    edit->setFrame(true);
    return edit;
}

} // namespace classic
