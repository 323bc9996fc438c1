#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The machine's power sources. Each source is described by a dictionary
// under the keys below; a key is left out when the source does not report
// that value. The internal batteries are described as one source (several
// batteries summed the way the desktop shows them), listed first; peripheral
// batteries (a mouse, a keyboard, a phone) are never listed. A machine
// without an internal battery gives an empty list.
class PowerSource : public QObject {
    Q_OBJECT
public:
    // "InternalBattery" for the internal batteries (QString).
    static inline const QString typeKey = QStringLiteral("Type");
    static inline const QString internalBatteryType = QStringLiteral("InternalBattery");
    // Charge in percent (int).
    static inline const QString currentCapacityKey = QStringLiteral("Current Capacity");
    // Whether the battery is being charged (bool).
    static inline const QString isChargingKey = QStringLiteral("Is Charging");
    // "AC Power" on external power, "Battery Power" otherwise (QString).
    static inline const QString powerSourceStateKey = QStringLiteral("Power Source State");
    static inline const QString acPowerState = QStringLiteral("AC Power");
    static inline const QString batteryPowerState = QStringLiteral("Battery Power");
    // Minutes until empty, or until full; -1 while unknown (int).
    static inline const QString timeToEmptyKey = QStringLiteral("Time to Empty");
    static inline const QString timeToFullChargeKey = QStringLiteral("Time to Full Charge");

    using Descriptions = QList<QVariantMap>;
    // The sources, or nothing when they cannot be read at all.
    using Reply = std::function<void(const std::optional<Descriptions>&)>;

    using QObject::QObject;

    // Reads the sources and answers on the GUI thread, at once or later.
    // Every request is answered exactly once while the layer lives.
    virtual void readSources(Reply reply) = 0;
};
