// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QSpinBox;
class QWidget;
class TApdStatusLight;
class TShape;

// The classic desktop's colours, font and the window's small controls, made
// at their places with their names.
namespace classic {

inline const QColor clBlack(0, 0, 0);
inline const QColor clRed(255, 0, 0);
inline const QColor clNavy(0, 0, 128);
inline const QColor clGreen(0, 128, 0);
inline const QColor clLime(0, 255, 0);
// The tooltip background of the classic desktop: pale yellow.
inline const QColor clInfoBk(255, 255, 225);

QFont sansFont(int pixelSize, bool bold = false);
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect place, bool bold);
TShape *makeBeaconMarker(QWidget *parent, const char *name, int left);
QLabel *makeBeaconLetter(QWidget *parent, const char *name, const QString &letter, QRect place);
TApdStatusLight *makeLight(QWidget *parent, const char *name, QPoint place);
QSpinBox *makeComEdit(QWidget *parent, const char *name, QRect place, int value);

} // namespace classic
