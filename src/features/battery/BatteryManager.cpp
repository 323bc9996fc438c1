/*
 * Polls the power sources through a WatchedTimer and turns the first source's description into
 * published properties. updateBatteryInfo bumps a generation counter and asks the source for an
 * answer that comes back later. The callback applies the answer only if the manager still exists
 * and no newer poll or stop() has bumped the counter in the meantime. apply reads each key with a
 * type check, publishes each changed value with its matching signal, and ends with infoUpdated.
 * The text, symbol and colour getters work out their results from the stored values on each call.
 */
#include "features/battery/BatteryManager.h"

#include "extensions/NotchColors.h"

#include "support/WatchedTimer.h"
#include "support/Watchers.h"

#include <limits>

namespace {

// Only these integer types count; a double, string or bool value is rejected, so the key reads as
// absent.
bool isIntegral(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// An integer value of the description that fits an int.
std::optional<int> integer(const QVariantMap& description, const QString& key) {
    const QVariant value = description.value(key);
    if (!isIntegral(value))
        return std::nullopt;
    // Unsigned values are checked against the int maximum on their own, e.g. 3000000000 as
    // ULongLong is above 2147483647 and gives nullopt instead of wrapping to a negative int.
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::UInt) {
        const qulonglong number = value.toULongLong();
        if (number > static_cast<qulonglong>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(number);
    }
    const qlonglong number = value.toLongLong();
    // Signed values outside the int range, e.g. -3000000000, give nullopt.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

BatteryManager::BatteryManager(PowerSource* source, QObject* parent)
    : QObject(parent), m_source(source),
      m_poll(new WatchedTimer(
          pollIntervalMs, [this] { updateBatteryInfo(); }, this)) {}

BatteryManager::~BatteryManager() = default;

void BatteryManager::setIsEnabled(bool enabled) {
    // The same value again emits nothing.
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

void BatteryManager::start() {
    if (!m_isEnabled)
        return;
    // The first look of a view to come is right at once; a view on screen
    // now has the poll read the sources.
    if (m_poll->isOn() || !m_poll->watchers()->any())
        updateBatteryInfo();
    m_poll->setOn(true);
}

void BatteryManager::stop() {
    m_poll->setOn(false);
    // The bumped generation makes any answer still on its way fail its check in the callback, so
    // it is dropped.
    ++m_generation;
}

bool BatteryManager::isPolling() const {
    return m_poll->isRunning();
}

Watchers* BatteryManager::watchers() const {
    return m_poll->watchers();
}

void BatteryManager::updateBatteryInfo() {
    // Each poll gets a new number, so an older poll's answer no longer matches m_generation.
    const quint64 generation = ++m_generation;
    if (!m_source) {
        // Without a source, apply(nullopt) reports no battery and external power.
        apply(std::nullopt);
        return;
    }
    // QPointer becomes null if the manager is deleted first, so a late callback then does nothing.
    QPointer<BatteryManager> self(this);
    m_source->readSources([self, generation](const std::optional<PowerSource::Descriptions>& s) {
        if (self && self->m_generation == generation)
            self->apply(s);
    });
}

template <typename T>
void BatteryManager::publish(T& member, T value, void (BatteryManager::*signal)(T)) {
    // Equal values emit nothing, so signals fire only on real changes.
    if (member == value)
        return;
    member = value;
    // Emits through the member pointer, e.g. &BatteryManager::batteryLevelChanged with 57.
    Q_EMIT(this->*signal)(value);
}

void BatteryManager::apply(const std::optional<PowerSource::Descriptions>& sources) {
    // Any applied answer counts as a reading, including a missing or empty one.
    m_hasReading = true;
    // No answer or no sources means no battery and plugged in; level, charging and time keep their
    // values.
    if (!sources || sources->isEmpty()) {
        publish(m_hasBattery, false, &BatteryManager::hasBatteryChanged);
        publish(m_isPluggedIn, true, &BatteryManager::isPluggedInChanged);
        Q_EMIT infoUpdated();
        return;
    }
    // Only the first description is read; any later source is ignored.
    const QVariantMap& description = sources->first();
    const QVariant type = description.value(PowerSource::typeKey);
    // The type must be a string equal to internalBatteryType; any other type or value means no
    // battery.
    const bool battery =
        type.typeId() == QMetaType::QString && type.toString() == PowerSource::internalBatteryType;
    publish(m_hasBattery, battery, &BatteryManager::hasBatteryChanged);
    if (!battery) {
        publish(m_isPluggedIn, true, &BatteryManager::isPluggedInChanged);
        Q_EMIT infoUpdated();
        return;
    }

    // The level is left unchanged when the key is missing, not an integer type, or outside the int
    // range.
    if (const auto level = integer(description, PowerSource::currentCapacityKey))
        publish(m_batteryLevel, *level, &BatteryManager::batteryLevelChanged);
    const QVariant charging = description.value(PowerSource::isChargingKey);
    if (charging.typeId() == QMetaType::Bool)
        publish(m_isCharging, charging.toBool(), &BatteryManager::isChargingChanged);
    const QVariant state = description.value(PowerSource::powerSourceStateKey);
    if (state.typeId() == QMetaType::QString) {
        // Any state string other than acPowerState means not plugged in.
        publish(m_isPluggedIn, state.toString() == PowerSource::acPowerState,
                &BatteryManager::isPluggedInChanged);
    }

    // Time to empty first, whatever the charging state.
    int remaining = 0;
    // Time to full is used only when time to empty is missing, non-integral or below 1. For
    // example, toEmpty 0 and toFull 90 give 90, and if neither is at least 1 the result is 0.
    if (const auto toEmpty = integer(description, PowerSource::timeToEmptyKey);
        toEmpty && *toEmpty >= 1) {
        remaining = *toEmpty;
    } else if (const auto toFull = integer(description, PowerSource::timeToFullChargeKey);
               toFull && *toFull >= 1) {
        remaining = *toFull;
    }
    // Unlike the other values, an unknown time overwrites the old one with 0.
    publish(m_timeRemaining, remaining, &BatteryManager::timeRemainingChanged);
    Q_EMIT infoUpdated();
}

QString BatteryManager::statusString() const {
    // Checked in priority order: charging wins over plugged in, so a battery that is both reads
    // "Charging".
    if (!m_hasBattery)
        return QStringLiteral("AC Power");
    if (m_isCharging)
        return QStringLiteral("Charging");
    if (m_isPluggedIn)
        return QStringLiteral("Plugged In");
    return QStringLiteral("On Battery");
}

QString BatteryManager::batteryIcon() const {
    if (!m_hasBattery)
        return QStringLiteral("powerplug.fill");
    if (m_isCharging)
        return QStringLiteral("battery.100.bolt");
    // The bands are half-open: 9 gives battery.0, 10 gives battery.25 and 74 gives battery.75.
    // Levels above 74, and negative ones, fall through to battery.100.
    if (m_batteryLevel >= 0 && m_batteryLevel < 10)
        return QStringLiteral("battery.0");
    if (m_batteryLevel >= 10 && m_batteryLevel < 25)
        return QStringLiteral("battery.25");
    if (m_batteryLevel >= 25 && m_batteryLevel < 50)
        return QStringLiteral("battery.50");
    if (m_batteryLevel >= 50 && m_batteryLevel < 75)
        return QStringLiteral("battery.75");
    return QStringLiteral("battery.100");
}

QColor BatteryManager::batteryColor() const {
    // Only a discharging battery gets warning colours: 19 is red and 20 to 39 are yellow.
    // Charging, no battery, 40 and up, or a negative level give green.
    if (m_hasBattery && !m_isCharging) {
        if (m_batteryLevel >= 0 && m_batteryLevel < 20)
            return NotchColors::systemRed();
        if (m_batteryLevel >= 20 && m_batteryLevel < 40)
            return NotchColors::systemYellow();
    }
    return NotchColors::systemGreen();
}

QString BatteryManager::timeRemainingString() const {
    if (!m_hasBattery)
        return QString();
    // Any value below 1 shows as still being calculated.
    if (m_timeRemaining < 1)
        return QStringLiteral("Calculating...");
    if (m_timeRemaining < 60)
        return QStringLiteral("%1m").arg(m_timeRemaining);
    // e.g. 125 minutes gives "2h 5m", and exactly 60 gives "1h 0m".
    return QStringLiteral("%1h %2m").arg(m_timeRemaining / 60).arg(m_timeRemaining % 60);
}
