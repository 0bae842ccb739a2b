// SPDX-License-Identifier: MIT
#pragma once

#include "link/reading.h"
#include "positioning/fieldgeometry.h"
#include "positioning/tableposes.h"

#include <QObject>
#include <QPoint>
#include <QPointF>

#include <optional>

// One reading as the field shows it, worked out once: where the target
// stands in the field's pixels and on the table.
struct TPlacedReading
{
    TReading reading;
    // The reading ran to its end and the display step took it: the target
    // placed, or hidden for a missing angle. Not for a stopped or failed
    // reading, nor for angles the triangulation refused.
    bool shown = false;
    // The target's centre in the field's pixels from beacon A's centre.
    std::optional<QPoint> pixels;
    // The target on the table under the poses in force; nothing where the
    // bearings do not meet in front of both beacons.
    std::optional<QPointF> mm;
};

// Where the beacons stand, as the settings hold it: a calibration in force,
// or the nominal places of the distance between them.
class TTableSource
{
public:
    virtual ~TTableSource() = default;
    virtual std::optional<TTablePoses> calibratedPoses() = 0;
    virtual int distanceMm() = 0;
};

// The target's place on the table: under the calibration's poses, or exactly
// the millimetres of the nominal places without one.
std::optional<QPointF> tablePositionMm(quint8 angleA, quint8 angleB,
                                       const std::optional<TTablePoses> &calibrated,
                                       int distanceMm);

// Every reading, live or played, is placed here once and published to all
// that show or keep it: the marker and its lines, the readout, the trail,
// the position log, the precision run, the recorder and the rate.
class TReadingFeed : public QObject
{
    Q_OBJECT

public:
    explicit TReadingFeed(TTableSource &table, QObject *parent = nullptr);

    void setFieldGeometry(const TFieldGeometry &geometry) { m_geometry = geometry; }
    const TFieldGeometry &fieldGeometry() const { return m_geometry; }

    // Places the reading and publishes it, whichever way it ended. Angles
    // the triangulation refuses (both 0) publish it unshown and then raise,
    // as does a reading that failed, with its own failure.
    void publish(const TReading &reading);

Q_SIGNALS:
    void published(const TPlacedReading &placed);

private:
    void place(TPlacedReading &placed, quint8 angleA, quint8 angleB);

    TTableSource &m_table;
    TFieldGeometry m_geometry;
};
