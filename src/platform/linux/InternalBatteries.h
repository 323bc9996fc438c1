#pragma once

#include "platform/PowerSource.h"

#include <QList>
#include <QVariantMap>

#include <optional>

// The internal batteries as one power source, summed the way the desktop
// shows several batteries as one: the charge is the stored energy over the
// energy when full, the time left is the stored (or missing) energy over the
// summed rate, and the whole charges while any battery charges. A battery
// whose full energy is missing or 0 counts with its design energy, as UPower
// does; one without either leaves the energies out of the sum.
namespace InternalBatteries {

// One internal battery, as UPower or the kernel reports it. Energies in any
// one unit, the rate in that unit per hour.
struct Reading {
    enum class State {
        unknown,
        charging,
        discharging,
        empty,
        full,
        pendingCharge,
        pendingDischarge
    };

    std::optional<double> energy;
    std::optional<double> energyFull;
    // What the battery held when new; it stands in for a full energy that
    // is missing or 0, as some firmware reports.
    std::optional<double> energyFullDesign;
    std::optional<double> energyRate;
    std::optional<double> percentage;
    State state = State::unknown;
    // The battery's own estimates, in seconds.
    std::optional<qint64> timeToEmpty;
    std::optional<qint64> timeToFull;
};

// Estimates beyond this are no estimate (a rate near zero), as UPower has it.
inline constexpr qint64 longestEstimateSeconds = 20 * 60 * 60;

// The description of the batteries (at least one) under the keys of
// PowerSource. `onExternalPower` is what the system says about the mains;
// without it the batteries' states decide (any discharging: on battery).
// Values that are not finite or make no sense are left out.
QVariantMap describe(const QList<Reading>& batteries, std::optional<bool> onExternalPower);

} // namespace InternalBatteries
