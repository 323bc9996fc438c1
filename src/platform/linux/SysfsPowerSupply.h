#pragma once

#include "platform/PowerSource.h"

#include <QString>

#include <optional>

// The power sources as the kernel lists them under /sys/class/power_supply
// (the root is settable for tests): the internal batteries (type "Battery",
// present, and not of scope "Device", which marks a peripheral's battery),
// summed, and the mains ("Mains" or "USB" supplies, online or not).
//
// Per battery: "status", "capacity", energy in "energy_now"/"energy_full"
// ("energy_full_design" where the full energy is missing or 0) with
// "power_now", or charge in "charge_now"/"charge_full"/"charge_full_design"
// with "current_now" (turned into energy with "voltage_min_design", else
// "voltage_now"), and "time_to_empty_now"/"time_to_full_now" where the
// driver gives them. A file that is missing or does not hold a plain number
// counts as not reported.
namespace SysfsPowerSupply {

inline QString defaultRoot() {
    return QStringLiteral("/sys/class/power_supply");
}

// Nothing when the root cannot be listed.
std::optional<PowerSource::Descriptions> read(const QString& root = defaultRoot());

} // namespace SysfsPowerSupply
