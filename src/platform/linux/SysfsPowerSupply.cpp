/*
 * Builds power-source descriptions from a power_supply folder: each subfolder's "type" decides
 * whether it counts toward external power or is an internal battery. Each counted battery becomes
 * one InternalBatteries reading, taken from energy attributes or, failing those, from charge times
 * voltage. The readings and the external-power state are summarised together by
 * InternalBatteries::describe. Every attribute goes through small helpers that turn a missing or
 * malformed file into no value.
 */
#include "platform/linux/SysfsPowerSupply.h"

#include "platform/linux/InternalBatteries.h"
#include "platform/linux/SysfsAttribute.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace SysfsPowerSupply {

namespace {

using Reading = InternalBatteries::Reading;

QString text(const QDir& supply, const char* name) {
    return QString::fromLatin1(
               SysfsAttribute::read(supply.filePath(QString::fromLatin1(name)), 256))
        .trimmed();
}

// A plain decimal number (a sign allowed), else nothing.
std::optional<qint64> number(const QDir& supply, const char* name) {
    const QString value = text(supply, name);
    // Nineteen characters hold any signed 64-bit value; toLongLong still refuses overflow and
    // non-digits through ok, so "-1500000" parses and "12.5" does not.
    if (value.isEmpty() || value.size() > 19)
        return std::nullopt;
    bool ok = false;
    const qint64 result = value.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(result) : std::nullopt;
}

// A magnitude in millionths of a unit (µWh, µW, µAh, µA, µV) as units.
std::optional<double> units(const QDir& supply, const char* name) {
    const auto value = number(supply, name);
    if (!value)
        return std::nullopt;
    // The sign is dropped: "-1500000" reads as 1.5 units, the same as "1500000".
    return std::abs(static_cast<double>(*value)) / 1e6;
}

Reading::State stateOf(const QString& status) {
    if (status == QLatin1String("Charging"))
        return Reading::State::charging;
    if (status == QLatin1String("Discharging"))
        return Reading::State::discharging;
    if (status == QLatin1String("Full"))
        return Reading::State::full;
    if (status == QLatin1String("Not charging"))
        return Reading::State::pendingCharge;
    return Reading::State::unknown;
}

Reading batteryReading(const QDir& supply) {
    Reading reading;
    reading.state = stateOf(text(supply, "status"));
    // A negative capacity leaves the percentage unset.
    if (const auto capacity = number(supply, "capacity"); capacity && *capacity >= 0)
        reading.percentage = static_cast<double>(*capacity);

    reading.energy = units(supply, "energy_now");
    reading.energyFull = units(supply, "energy_full");
    reading.energyFullDesign = units(supply, "energy_full_design");
    reading.energyRate = units(supply, "power_now");
    // The charge path runs only when the energy, or both full energies, are missing; when it
    // succeeds it replaces all four energy values, so energies and rate come from the same source.
    if (!reading.energy || (!reading.energyFull && !reading.energyFullDesign)) {
        // Charge in ampere-hours: energy at the design voltage.
        auto volts = units(supply, "voltage_min_design");
        // A missing or non-positive design voltage falls back to voltage_now.
        if (!volts || *volts <= 0)
            volts = units(supply, "voltage_now");
        const auto charge = units(supply, "charge_now");
        const auto chargeFull = units(supply, "charge_full");
        const auto chargeFullDesign = units(supply, "charge_full_design");
        // E.g. charge_now 3000000 (3 Ah) at voltage_min_design 11400000 (11.4 V) gives an energy
        // of 34.2 Wh; without a charge or any full charge the energy values are left as read.
        if (volts && *volts > 0 && charge && (chargeFull || chargeFullDesign)) {
            const auto energyOf = [&volts](std::optional<double> amperes) {
                return amperes ? std::optional(*amperes * *volts) : std::nullopt;
            };
            reading.energy = energyOf(charge);
            reading.energyFull = energyOf(chargeFull);
            reading.energyFullDesign = energyOf(chargeFullDesign);
            // Without current_now the rate is cleared rather than left from power_now beside
            // charge-derived energies.
            if (const auto current = units(supply, "current_now"))
                reading.energyRate = *current * *volts;
            else
                reading.energyRate.reset();
        }
    }
    // A time of 0 or less counts as no estimate.
    if (const auto seconds = number(supply, "time_to_empty_now"); seconds && *seconds > 0)
        reading.timeToEmpty = seconds;
    if (const auto seconds = number(supply, "time_to_full_now"); seconds && *seconds > 0)
        reading.timeToFull = seconds;
    return reading;
}

} // namespace

std::optional<PowerSource::Descriptions> read(const QString& root) {
    const QDir dir(root);
    if (!dir.exists())
        return std::nullopt;
    QList<Reading> batteries;
    // Stays unset when no Mains or USB supply is listed; with one listed it is true when any of
    // them reads online as 1, else false.
    std::optional<bool> onExternalPower;
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QDir supply(dir.filePath(name));
        const QString type = text(supply, "type");
        if (type == QLatin1String("Mains") || type == QLatin1String("USB")) {
            const auto online = number(supply, "online");
            onExternalPower = onExternalPower.value_or(false) || (online && *online == 1);
        } else if (type == QLatin1String("Battery")) {
            if (text(supply, "scope") == QLatin1String("Device"))
                continue;
            if (const auto present = number(supply, "present"); present && *present == 0)
                continue;
            batteries.append(batteryReading(supply));
        }
    }
    // An existing root without a counted battery gives an empty list; only a missing root gives
    // nothing.
    if (batteries.isEmpty())
        return PowerSource::Descriptions{};
    return PowerSource::Descriptions{InternalBatteries::describe(batteries, onExternalPower)};
}

} // namespace SysfsPowerSupply
