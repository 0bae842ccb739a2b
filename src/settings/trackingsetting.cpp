// SPDX-License-Identifier: MIT
#include "settings/trackingsetting.h"

#include "base/errors.h"
#include "base/firstfailure.h"
#include "settings/RzRegIniFile.h"
#include "settings/decimaltext.h"
#include "settings/settingsnames.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace settingsnames;

const QString UnreadableText =
    QStringLiteral("Un réglage du suivi enregistré est illisible : il reprend sa valeur par "
                   "défaut.");

double withinRange(double value, double minimum, double maximum, double fallback)
{
    return std::isnan(value) ? fallback : std::clamp(value, minimum, maximum);
}

} // namespace

double agilityWithinRange(double mps2)
{
    return withinRange(mps2, trackingagility::Minimum, trackingagility::Maximum,
                       trackingagility::Default);
}

double lagWithinRange(double ms)
{
    return withinRange(ms, trackinglagms::Minimum, trackinglagms::Maximum, trackinglagms::Default);
}

const TTrackingValues &TTrackingSetting::values()
{
    if (!m_values) {
        // Held before the read, so unreadable values are reported once.
        m_values = TTrackingValues();
        m_values = readStored();
    }
    return *m_values;
}

TTrackingValues TTrackingSetting::readStored()
{
    const QString section(SectionTracking);
    TTrackingValues stored;
    TFirstFailure failures;
    const auto readDecimal = [&](QLatin1StringView key, double &value,
                                 double (*withinRangeOf)(double)) {
        failures.run([&] {
            const QString text = m_store.ReadString(section, QString(key), QString());
            if (text.isEmpty())
                return;
            const std::optional<double> read = settingsDecimal(text);
            if (!read)
                throw EStoreError(UnreadableText);
            value = withinRangeOf(*read);
        });
    };
    failures.run([&] { stored.on = m_store.ReadFlag(section, QString(KeyTrackingOn), false); });
    readDecimal(KeyAgility, stored.agilityMps2, agilityWithinRange);
    readDecimal(KeyLagAMs, stored.lagMsA, lagWithinRange);
    readDecimal(KeyLagBMs, stored.lagMsB, lagWithinRange);
    // What could be read is held before the first failure is reported.
    m_values = stored;
    failures.raise();
    return stored;
}

void TTrackingSetting::setOn(bool on)
{
    // The other values stay as stored: read first, and their failure, if
    // that read is the first, reported after the write.
    std::exception_ptr unreadable;
    try {
        values();
    } catch (const EStoreError &) {
        unreadable = std::current_exception();
    }
    m_values->on = on;
    m_store.WriteFlag(QString(SectionTracking), QString(KeyTrackingOn), on);
    if (unreadable)
        std::rethrow_exception(unreadable);
}

void TTrackingSetting::set(const TTrackingValues &values)
{
    TTrackingValues held;
    held.on = values.on;
    held.agilityMps2 = agilityWithinRange(values.agilityMps2);
    held.lagMsA = lagWithinRange(values.lagMsA);
    held.lagMsB = lagWithinRange(values.lagMsB);
    m_values = held;
    const QString section(SectionTracking);
    m_store.WriteFlag(section, QString(KeyTrackingOn), held.on);
    m_store.WriteString(section, QString(KeyAgility), settingsDecimalText(held.agilityMps2));
    m_store.WriteString(section, QString(KeyLagAMs), settingsDecimalText(held.lagMsA));
    m_store.WriteString(section, QString(KeyLagBMs), settingsDecimalText(held.lagMsB));
}
