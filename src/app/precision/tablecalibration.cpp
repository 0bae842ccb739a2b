// SPDX-License-Identifier: MIT
#include "app/precision/tablecalibration.h"

#include "app/errorhold.h"
#include "app/fieldmenu/baselinechoice.h"
#include "base/errors.h"

#include <QAction>

namespace {
// Settles which beacon poses are in use and announces when they change. A stored calibration comes
// first; without one the poses follow the baseline's distance. calibrate() and forget() write the
// setting through store(), which updates the forget action and emits changed() whether the write
// succeeds or raises. The known points stay in memory only.
const QString ForgetText = QStringLiteral("Oublier l'étalonnage");
} // namespace

TTableCalibration::TTableCalibration(TRzRegIniFile &store, TBaselineChoice &baseline,
                                     TErrorHold &errors, QObject *parent)
    : QObject(parent), m_setting(store), m_baseline(baseline), m_errors(errors),
      m_forget(new QAction(ForgetText, this))
{
    m_forget->setObjectName(QStringLiteral("actForgetCalibration"));
    // The store is not read here; the first successful calibration() call enables the action if a
    // calibration is kept.
    m_forget->setEnabled(false);
    connect(m_forget, &QAction::triggered, this, [this] { m_errors.run([this] { forget(); }); });
    // Without a calibration the beacons stand where the distance puts them.
    connect(&m_baseline, &TBaselineChoice::changed, this, [this] {
        guard::run([this] {
            // A fitted calibration carries its own poses, so a new distance moves nothing while
            // one is in force.
            if (!inForce())
                Q_EMIT changed();
        });
    });
}

const std::optional<TCalibration> &TTableCalibration::calibration()
{
    try {
        const std::optional<TCalibration> &stored = m_setting.calibration();
        showInForce();
        return stored;
    } catch (const EStoreError &e) {
        m_errors.report(e.message());
        // Outside the try block, so this second call has to return instead of raising, or the
        // error would reach the caller.
        return m_setting.calibration();
    }
}

TTablePoses TTableCalibration::poses()
{
    if (const std::optional<TCalibration> &fitted = calibration())
        return fitted->poses;
    return nominalPoses(m_baseline.mm());
}

std::optional<TTablePoses> TTableCalibration::calibratedPoses()
{
    if (const std::optional<TCalibration> &fitted = calibration())
        return fitted->poses;
    return std::nullopt;
}

int TTableCalibration::distanceMm()
{
    return m_baseline.mm();
}

std::optional<QPointF> TTableCalibration::positionMm(quint8 angleA, quint8 angleB)
{
    return tablePositionMm(angleA, angleB, calibratedPoses(), distanceMm());
}

void TTableCalibration::addPoint(const TCalibrationPoint &point)
{
    m_points.push_back(point);
    Q_EMIT pointsChanged();
}

void TTableCalibration::calibrate()
{
    const TCalibrationFit fit = fitCalibration(m_points, m_baseline.mm());
    // Raised before store(), so a refused fit leaves the setting alone and emits nothing. The
    // points stay after a success too, and count in the next fit.
    if (!fit.calibration)
        throw EAppError(fit.refusal);
    store([&] { m_setting.set(*fit.calibration); });
}

void TTableCalibration::forget()
{
    // Cleared ahead of the write, so the points are gone even if the store refuses it.
    m_points.clear();
    Q_EMIT pointsChanged();
    store([this] { m_setting.forget(); });
}

template <typename Write>
void TTableCalibration::store(Write &&write)
{
    // In force at once; a refused write only loses it for the next start,
    // and raises after everything has followed it.
    const auto follow = [this] {
        showInForce();
        Q_EMIT changed();
    };
    try {
        write();
    } catch (...) {
        follow();
        throw;
    }
    follow();
}

void TTableCalibration::showInForce()
{
    // Read without going back to the store.
    bool fitted = false;
    // An unreadable setting counts as no calibration here, which leaves nothing to forget;
    // calibration() is where it gets reported.
    try {
        fitted = m_setting.calibration().has_value();
    } catch (const EStoreError &) {
    }
    m_forget->setEnabled(fitted);
}
