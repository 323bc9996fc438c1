/*
 * Merges the readings of the internal batteries into one power-source description: charging state,
 * power source, a capacity percentage, and minutes to empty and to full. Energies, full energies
 * and rates are summed only when every battery gives them. The percentage comes from a lone
 * battery's own figure, else the summed energies, else the average of the batteries that report
 * one. Times come from a lone battery's own estimates, else from summed energy over summed rate. A
 * missing time is written as −1.
 */
#include "platform/linux/InternalBatteries.h"

#include "support/SafeNumber.h"

#include <algorithm>
#include <cmath>

namespace InternalBatteries {

namespace {

// Accepts a present, finite value that is not negative.
bool usable(const std::optional<double>& value) {
    return value && std::isfinite(*value) && *value >= 0;
}

// The full energy, else the design energy; nothing when neither is above 0.
std::optional<double> fullEnergy(const Reading& battery) {
    // A full energy of 0 falls through to the design energy.
    for (const auto& value : {battery.energyFull, battery.energyFullDesign}) {
        if (usable(value) && *value > 0)
            return value;
    }
    return std::nullopt;
}

// Minutes from seconds; nothing for an estimate that is no estimate.
std::optional<int> minutes(std::optional<qint64> seconds) {
    // Truncates to whole minutes: 5999 seconds give 99.
    if (!seconds || *seconds <= 0 || *seconds > longestEstimateSeconds)
        return std::nullopt;
    return static_cast<int>(*seconds / 60);
}

std::optional<qint64> secondsFromHours(double hours) {
    // 1.5 hours give 5400 seconds. A value that does not convert, or is not positive, gives
    // nothing.
    const auto seconds = SafeNumber::toInt64(hours * 3600);
    if (!seconds || *seconds <= 0)
        return std::nullopt;
    return seconds;
}

} // namespace

QVariantMap describe(const QList<Reading>& batteries, std::optional<bool> onExternalPower) {
    using State = Reading::State;
    QVariantMap description;
    description.insert(PowerSource::typeKey, PowerSource::internalBatteryType);

    const bool charging = std::any_of(batteries.cbegin(), batteries.cend(),
                                      [](const Reading& b) { return b.state == State::charging; });
    const bool discharging =
        std::any_of(batteries.cbegin(), batteries.cend(),
                    [](const Reading& b) { return b.state == State::discharging; });
    description.insert(PowerSource::isChargingKey, charging);

    // With no report on external power, the device is taken to be on external power unless some
    // battery discharges.
    const bool external = onExternalPower.value_or(!discharging);
    description.insert(PowerSource::powerSourceStateKey,
                       external ? PowerSource::acPowerState : PowerSource::batteryPowerState);

    // Summed energies when every battery gives them.
    double energy = 0;
    double energyFull = 0;
    double rate = 0;
    // With no batteries, all three flags start false, so no sums are used.
    bool energies = !batteries.isEmpty();
    bool fulls = energies;
    bool rates = energies;
    for (const Reading& battery : batteries) {
        const auto full = fullEnergy(battery);
        // Once a battery lacks a value, its flag stays false and that sum is not used.
        energies = energies && usable(battery.energy);
        fulls = fulls && full;
        rates = rates && usable(battery.energyRate);
        if (energies)
            energy += *battery.energy;
        if (fulls)
            energyFull += *full;
        if (rates)
            rate += *battery.energyRate;
    }

    // One battery: its own percentage, as the desktop shows it.
    std::optional<double> percent;
    if (batteries.size() == 1 && usable(batteries.first().percentage)) {
        percent = batteries.first().percentage;
    } else if (energies && fulls) {
        // Batteries at 30 of 50 and 20 of 50 give 100 × 50 / 100 = 50.
        percent = 100 * energy / energyFull;
    } else {
        double sum = 0;
        int count = 0;
        for (const Reading& battery : batteries) {
            if (usable(battery.percentage)) {
                sum += *battery.percentage;
                ++count;
            }
        }
        if (count > 0)
            percent = sum / count;
    }
    if (percent) {
        // Values over 100 are capped before rounding.
        if (const auto rounded = SafeNumber::toInt(std::round(std::min(*percent, 100.0))))
            description.insert(PowerSource::currentCapacityKey, *rounded);
    }

    std::optional<qint64> toEmpty;
    std::optional<qint64> toFull;
    if (batteries.size() == 1) {
        toEmpty = batteries.first().timeToEmpty;
        toFull = batteries.first().timeToFull;
    }
    if (energies && rates && rate > 0) {
        // Computed only when no estimate was reported. 40 Wh at 10 W gives 4 hours, which is 14400
        // seconds or 240 minutes.
        if (discharging && !charging && !toEmpty)
            toEmpty = secondsFromHours(energy / rate);
        if (charging && !toFull && fulls && energyFull > energy)
            toFull = secondsFromHours((energyFull - energy) / rate);
    }
    // Time to empty is shown only while discharging with nothing charging, and time to full only
    // while charging.
    const auto emptyMinutes = discharging && !charging ? minutes(toEmpty) : std::nullopt;
    const auto fullMinutes = charging ? minutes(toFull) : std::nullopt;
    description.insert(PowerSource::timeToEmptyKey, emptyMinutes.value_or(-1));
    description.insert(PowerSource::timeToFullChargeKey, fullMinutes.value_or(-1));
    return description;
}

} // namespace InternalBatteries
