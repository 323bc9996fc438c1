#pragma once

#include "platform/PowerSource.h"
#include "platform/linux/LazyBus.h"

#include <QString>

// The power sources through UPower on the system bus: the daemon's
// "OnBattery" and its devices of type battery (2) that power the machine
// ("PowerSupply"), present ones only; peripherals are left out. From each
// battery: "Energy", "EnergyFull", "EnergyFullDesign", "EnergyRate",
// "Percentage", "State", "TimeToEmpty" and "TimeToFull" (InternalBatteries
// sums them).
//
// When UPower does not answer (not installed, not running, no system bus)
// the same is read from /sys/class/power_supply (SysfsPowerSupply); the
// change between the two is logged once each way.
class UPowerPowerSource final : public PowerSource {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.UPower");
    static inline const QString path = QStringLiteral("/org/freedesktop/UPower");
    static inline const QString interface = QStringLiteral("org.freedesktop.UPower");
    static inline const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
    // UPower's device type of a battery.
    static constexpr uint batteryType = 2;
    // How long one call may take before UPower counts as not answering.
    static constexpr int callTimeoutMs = 5000;

    explicit UPowerPowerSource(LazyBus bus = LazyBus(QDBusConnection::SystemBus),
                               const QString& sysfsRoot = QString(), QObject* parent = nullptr);
    ~UPowerPowerSource() override;

    void readSources(Reply reply) override;

private:
    class Request;
    friend class Request;

    void answerFromSysfs(const Reply& reply, const QString& reason);
    void answered(const Reply& reply, const Descriptions& descriptions);

    LazyBus m_bus;
    QString m_sysfsRoot;
    // Which of the two answered last, for logging the change once.
    enum class Source { none, upower, sysfs };
    Source m_lastSource = Source::none;
};
