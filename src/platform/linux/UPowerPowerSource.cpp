/*
 * Reads power sources from the UPower daemon over a bus, falling back to the kernel's power_supply
 * folder. Without a connected bus readSources() goes straight to that folder; otherwise a Request
 * makes every call asynchronously, collects the on-battery flag and each internal battery's
 * properties, and on the last reply answers through answered() or answerFromSysfs(). Both log only
 * when the source used changes, so a lasting fallback is logged once.
 */
#include "platform/linux/UPowerPowerSource.h"

#include "platform/linux/InternalBatteries.h"
#include "platform/linux/SysfsPowerSupply.h"
#include "support/Log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <cmath>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("PowerSource"));
    return log;
}

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

std::optional<double> finiteNumber(const QVariantMap& properties, const char* name) {
    const QVariant value = properties.value(QString::fromLatin1(name));
    // The value must be a double; another type, a missing property, a NaN or an infinity counts as
    // not reported.
    if (value.typeId() != QMetaType::Double)
        return std::nullopt;
    const double number = value.toDouble();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

std::optional<qint64> seconds(const QVariantMap& properties, const char* name) {
    const QVariant value = properties.value(QString::fromLatin1(name));
    if (value.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return value.toLongLong();
}

bool flag(const QVariantMap& properties, const char* name) {
    const QVariant value = properties.value(QString::fromLatin1(name));
    // Anything but a boolean true, a missing property included, is false.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<uint> unsignedValue(const QVariantMap& properties, const char* name) {
    const QVariant value = properties.value(QString::fromLatin1(name));
    if (value.typeId() != QMetaType::UInt)
        return std::nullopt;
    return value.toUInt();
}

InternalBatteries::Reading readingOf(const QVariantMap& properties) {
    using State = InternalBatteries::Reading::State;
    InternalBatteries::Reading reading;
    reading.energy = finiteNumber(properties, "Energy");
    reading.energyFull = finiteNumber(properties, "EnergyFull");
    reading.energyFullDesign = finiteNumber(properties, "EnergyFullDesign");
    reading.energyRate = finiteNumber(properties, "EnergyRate");
    reading.percentage = finiteNumber(properties, "Percentage");
    // A missing State becomes 0 and, like any value outside 1 to 6, gives unknown.
    switch (unsignedValue(properties, "State").value_or(0)) {
    case 1:
        reading.state = State::charging;
        break;
    case 2:
        reading.state = State::discharging;
        break;
    case 3:
        reading.state = State::empty;
        break;
    case 4:
        reading.state = State::full;
        break;
    case 5:
        reading.state = State::pendingCharge;
        break;
    case 6:
        reading.state = State::pendingDischarge;
        break;
    default:
        reading.state = State::unknown;
        break;
    }
    // UPower says 0 while it has no estimate.
    if (const auto s = seconds(properties, "TimeToEmpty"); s && *s > 0)
        reading.timeToEmpty = s;
    if (const auto s = seconds(properties, "TimeToFull"); s && *s > 0)
        reading.timeToFull = s;
    return reading;
}

bool isInternalBattery(const QVariantMap& properties) {
    // Only a device of the battery type that supplies the system and is present counts; a missing
    // property fails the test.
    return unsignedValue(properties, "Type") == UPowerPowerSource::batteryType &&
           flag(properties, "PowerSupply") && flag(properties, "IsPresent");
}

QVariantMap propertiesOf(const QDBusMessage& reply) {
    if (reply.arguments().isEmpty())
        return {};
    // A reply without arguments gives an empty map, and so no properties.
    return qdbus_cast<QVariantMap>(reply.arguments().first());
}

} // namespace

// One reading: the daemon's properties and device list, then every device's
// properties. It answers once, and deletes itself.
class UPowerPowerSource::Request final : public QObject {
public:
    Request(UPowerPowerSource* source, Reply reply)
        : QObject(source), m_source(source), m_reply(std::move(reply)) {}

    void run() {
        // Both calls are sent before any reply can be delivered through the event loop, so
        // m_pending reaches 2 before it can fall to 0.
        call(QDBusMessage::createMethodCall(service, path, kProperties, QStringLiteral("GetAll"))
                 << interface,
             [this](const QDBusMessage& reply) {
                 const QVariant onBattery = propertiesOf(reply).value(QStringLiteral("OnBattery"));
                 // When OnBattery is missing or not a boolean, the external-power state stays
                 // unknown.
                 if (onBattery.typeId() == QMetaType::Bool)
                     m_onExternalPower = !onBattery.toBool();
             });
        call(QDBusMessage::createMethodCall(service, path, interface,
                                            QStringLiteral("EnumerateDevices")),
             [this](const QDBusMessage& reply) {
                 if (reply.arguments().isEmpty())
                     return;
                 const auto devices = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().first());
                 // Each device call is counted while this reply's handler still holds its own
                 // count, so m_pending cannot reach 0 in between and finish() waits for every
                 // device.
                 for (const QDBusObjectPath& device : devices) {
                     // A device that went away meanwhile is no battery.
                     call(
                         QDBusMessage::createMethodCall(service, device.path(), kProperties,
                                                        QStringLiteral("GetAll"))
                             << deviceInterface,
                         [this](const QDBusMessage& reply) {
                             const QVariantMap properties = propertiesOf(reply);
                             if (isInternalBattery(properties))
                                 m_batteries.append(readingOf(properties));
                         },
                         false);
                 }
             });
    }

private:
    // An error of a call that `answers` for UPower as a whole sends the
    // reading to the kernel's list.
    void call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> onReply,
              bool answers = true) {
        // Counts calls not yet answered; finish() runs when the last one returns.
        ++m_pending;
        auto* watcher =
            new QDBusPendingCallWatcher(m_source->m_bus->asyncCall(message, callTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, watcher, answers, onReply = std::move(onReply)] {
                    // Deleted later because the watcher is still emitting finished.
                    watcher->deleteLater();
                    const QDBusMessage reply = watcher->reply();
                    if (reply.type() == QDBusMessage::ErrorMessage) {
                        // Only the first error is kept, as the reason that is logged.
                        if (answers && m_error.isEmpty())
                            m_error = reply.errorName();
                    } else {
                        onReply(reply);
                    }
                    if (--m_pending == 0)
                        finish();
                });
    }

    void finish() {
        if (!m_error.isEmpty()) {
            // Any error of an answering call sends the whole reading to sysfs, even when other
            // replies succeeded.
            m_source->answerFromSysfs(m_reply, m_error);
        } else {
            Descriptions descriptions;
            // No internal battery gives an empty list.
            if (!m_batteries.isEmpty())
                descriptions.append(InternalBatteries::describe(m_batteries, m_onExternalPower));
            m_source->answered(m_reply, descriptions);
        }
        // Deleted later because this still runs inside a watcher's handler; the request is a child
        // of the source and goes with it.
        deleteLater();
    }

    UPowerPowerSource* m_source;
    Reply m_reply;
    int m_pending = 0;
    QString m_error;
    std::optional<bool> m_onExternalPower;
    QList<InternalBatteries::Reading> m_batteries;
};

UPowerPowerSource::UPowerPowerSource(LazyBus bus, const QString& sysfsRoot, QObject* parent)
    : PowerSource(parent), m_bus(std::move(bus)),
      m_sysfsRoot(sysfsRoot.isEmpty() ? SysfsPowerSupply::defaultRoot() : sysfsRoot) {}

UPowerPowerSource::~UPowerPowerSource() = default;

void UPowerPowerSource::readSources(Reply reply) {
    // Without a connected bus every reading comes from sysfs and no Request is made.
    if (!m_bus->isConnected()) {
        answerFromSysfs(reply, QStringLiteral("no system bus"));
        return;
    }
    (new Request(this, std::move(reply)))->run();
}

void UPowerPowerSource::answerFromSysfs(const Reply& reply, const QString& reason) {
    // The fallback and its reason are logged only when the source changes from the one used last.
    if (m_lastSource != Source::sysfs) {
        logger().info("UPower not available (%{public}s) — reading %{public}s", reason,
                      m_sysfsRoot);
        m_lastSource = Source::sysfs;
    }
    reply(SysfsPowerSupply::read(m_sysfsRoot));
}

void UPowerPowerSource::answered(const Reply& reply, const Descriptions& descriptions) {
    if (m_lastSource != Source::upower) {
        logger().info("Reading power sources from UPower");
        m_lastSource = Source::upower;
    }
    reply(descriptions);
}
