// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

class TRzRegIniFile;

// The tracker's agility, in m/s²: how briskly the target may change its
// velocity.
namespace trackingagility {
inline constexpr double Minimum = 0.1;
inline constexpr double Maximum = 10.0;
inline constexpr double Default = 1.0;
} // namespace trackingagility

// Each beacon's lag, in milliseconds: how long before its reply its sweep met
// the target.
namespace trackinglagms {
inline constexpr double Minimum = 0.0;
inline constexpr double Maximum = 500.0;
inline constexpr double Default = 0.0;
} // namespace trackinglagms

// Values outside the range, infinities too, count as the nearer bound; a
// value that is no number counts as the default.
double agilityWithinRange(double mps2);
double lagWithinRange(double ms);

struct TTrackingValues
{
    bool on = false;
    double agilityMps2 = trackingagility::Default;
    double lagMsA = trackinglagms::Default;
    double lagMsB = trackinglagms::Default;
};

// The tracker's settings as the settings store keeps them (section "Suivi"):
// on or off, the agility and the two lags as decimal text with a dot, read
// once and then held. Failures raise EStoreError.
class TTrackingSetting
{
public:
    explicit TTrackingSetting(TRzRegIniFile &store) : m_store(store) {}

    // Read at the first call. Values that cannot be read raise this once,
    // after all were read; each one's default stands for it from then on,
    // until the operator sets one.
    const TTrackingValues &values();
    // Held to the ranges and used at once; then stored, where a refused
    // write raises and only the next start loses them.
    void setOn(bool on);
    void set(const TTrackingValues &values);

private:
    TTrackingValues readStored();

    TRzRegIniFile &m_store;
    std::optional<TTrackingValues> m_values;
};
