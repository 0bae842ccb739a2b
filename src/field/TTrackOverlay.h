// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

class TCornerText;

// What the tracker adds to the field: a short line from the target along its
// velocity, the way it goes and how fast, and in the field's bottom-left
// corner how many angles the tracker has refused. Transparent; the mouse
// goes through to the field below.
class TTrackOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit TTrackOverlay(QWidget *parent = nullptr);

    // The centre of beacon A in the parent panel's pixels: where the target's
    // centre counts from.
    void setOrigin(QPoint origin);
    // The target's centre from beacon A's and its velocity, in pixels and
    // pixels per second; nothing hides the line.
    void setMotion(std::optional<QPointF> centre, QPointF velocity = {});
    // Shown in the field's bottom-left corner while this overlay is.
    void setCornerText(const QString &text);
    QString cornerText() const;
    // The line's far end in this surface's pixels, while one is drawn.
    std::optional<QPointF> velocityLineEnd() const;

    // The line shows where the target would be this long from now.
    static constexpr double LineSeconds = 0.5;
    static QColor lineColour();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect lineRect() const;
    std::optional<QPointF> lineStart() const;

    QPoint m_origin;
    std::optional<QPointF> m_centre;
    QPointF m_velocity;
    TCornerText *m_corner;
};
