// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class TCornerText;

// The survey on the field: a small cross at every test point, the one to
// measure now ringed, and for each measured point an arrow from its true
// position to where its readings fell on average and, around the arrow's
// head, the ellipse that holds 95 % of them, both drawn larger than life so
// that a few millimetres show, with the scale written in a corner. It lets
// the mouse through to the field below.
class TSurveyOverlay : public QWidget
{
    Q_OBJECT

public:
    // How far a point's readings fall from the truth, as the operator reads
    // it at a glance.
    enum class Grade { Unmeasured, Good, Fair, Poor };

    // Half-axes in pixels, already scaled; the long one's direction in
    // degrees from +x turning towards +y (down the field).
    struct Ellipse
    {
        double semiMajorPx = 0.0;
        double semiMinorPx = 0.0;
        double angleDeg = 0.0;
    };

    struct Mark
    {
        QPointF truePx;
        // The arrow's head, already scaled; nothing before a position came.
        std::optional<QPointF> arrowHeadPx;
        // About the arrow's head; nothing before two positions came.
        std::optional<Ellipse> ellipse;
        Grade grade = Grade::Unmeasured;
        bool current = false;
    };

    explicit TSurveyOverlay(QWidget *parent = nullptr);

    // Positions in the parent panel's pixels; the surface starts at pos().
    void setMarks(std::vector<Mark> marks, const QString &legend);
    // One mark changed: only where it was and where it is are painted again.
    void setMark(std::size_t index, const Mark &mark);
    void clearMarks();
    const std::vector<Mark> &marks() const { return m_marks; }
    QString legend() const;

    static QColor colour(Grade grade);
    static constexpr int CrossArm = 5;
    static constexpr int CurrentRadius = 10;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What a mark paints, in the surface's pixels; empty for one that is
    // not painted.
    QRectF boundsOf(const Mark &mark) const;
    QRectF reach() const;
    bool ellipseShown(const Mark &mark) const;
    void paintMark(QPainter &painter, const Mark &mark);

    std::vector<Mark> m_marks;
    QString m_legendText;
    // The scale, in the field's bottom-left corner.
    TCornerText *m_legend;
};
