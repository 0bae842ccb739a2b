// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

class QWidget;

// The field as a picture: the widget drawn as it stands, children and all,
// with a band under it that holds one caption.

enum class FieldImageFormat { Png, Svg };

// The format a file name asks for by its extension (.png or .svg, in any
// case); nothing for any other name.
std::optional<FieldImageFormat> fieldImageFormat(const QString &path);

// What the caption says of the field.
struct TFieldImageFacts
{
    QDateTime time;
    int distanceMm = 0;
    bool calibrated = false;
    int precisionReadings = 0;
};

// "16/12/2026 18:40:12 — Distance : 3000 mm — non étalonné — Lectures de
// précision : 0".
QString fieldImageCaption(const TFieldImageFacts &facts);

// The widget and its caption band, in the widget's own pixels.
QImage fieldImage(QWidget &field, const QString &caption);
// The same as an SVG document: what the widget's children paint stays
// vector (lines, dots, text); what they paint as images stays an image.
QByteArray fieldSvg(QWidget &field, const QString &caption);
// PNG bytes of an image; raises EAppError when it cannot be encoded.
QByteArray pngBytes(const QImage &image);

// Replaces the file at `path` with `bytes` as a whole: they go to a
// temporary file beside it, renamed over it once complete, so a failure
// leaves neither a partial picture nor a stray file. Raises EAppError with
// the system's reason.
void writeFieldImage(const QString &path, const QByteArray &bytes);
