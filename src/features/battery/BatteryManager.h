#pragma once

#include "platform/PowerSource.h"
#include "protocols/FeatureModule.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class Watchers;
class WatchedTimer;

// The battery: polls the machine's power sources every 30 s while started
// and a view shows the battery, and publishes the internal battery's level,
// charging and power state and the time left, with the texts, symbol and
// colour the views show.
//
// A poll reads the first source only. Without any source, or when the first
// is no internal battery, there is no battery and the machine is on external
// power; the other values keep what they had. A value the source does not
// report, or reports with another type, is left as it was. Every value
// publishes when it changes, then infoUpdated() marks the end of the poll.
//
// The source answers later; an answer that comes after a newer poll or after
// stop() is dropped.
class BatteryManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(int batteryLevel READ batteryLevel NOTIFY batteryLevelChanged)
    Q_PROPERTY(bool isCharging READ isCharging NOTIFY isChargingChanged)
    Q_PROPERTY(bool isPluggedIn READ isPluggedIn NOTIFY isPluggedInChanged)
    Q_PROPERTY(int timeRemaining READ timeRemaining NOTIFY timeRemainingChanged)
    Q_PROPERTY(int cycleCount READ cycleCount CONSTANT)
    Q_PROPERTY(int health READ health CONSTANT)
    Q_PROPERTY(bool hasBattery READ hasBattery NOTIFY hasBatteryChanged)

public:
    static constexpr int pollIntervalMs = 30000;

    explicit BatteryManager(PowerSource* source, QObject* parent = nullptr);
    ~BatteryManager() override;

    QString featureID() const override { return QStringLiteral("battery"); }
    QString featureName() const override { return QStringLiteral("Battery"); }
    QString iconName() const override { return QStringLiteral("battery.100"); }
    bool isEnabled() const override { return m_isEnabled; }
    void setIsEnabled(bool enabled) override;

    // When switched on: polls now (or, while a view shows the battery, the
    // poll does) and then every 30 s while a view shows it. Switched off it
    // does nothing.
    void start() override;
    // Ends the polling and drops an answer still on its way; the values stay.
    void stop() override;
    // Whether the 30 s poll runs: started and watched.
    bool isPolling() const;
    // The views that show the battery count themselves in while on screen;
    // the first one to come has the sources read at once.
    Watchers* watchers() const;
    // Whether the power sources have been read at least once.
    bool hasReading() const { return m_hasReading; }

    int batteryLevel() const { return m_batteryLevel; }
    bool isCharging() const { return m_isCharging; }
    bool isPluggedIn() const { return m_isPluggedIn; }
    // Minutes to empty or to full; 0 while unknown.
    int timeRemaining() const { return m_timeRemaining; }
    int cycleCount() const { return m_cycleCount; }
    int health() const { return m_health; }
    bool hasBattery() const { return m_hasBattery; }

    // "AC Power", "Charging", "Plugged In" or "On Battery".
    QString statusString() const;
    // The symbol for the state and the level's band.
    QString batteryIcon() const;
    // Red below 20 %, yellow below 40 % while discharging a battery; else green.
    QColor batteryColor() const;
    // "" without a battery, "Calculating..." while unknown, "45m", "2h 5m".
    QString timeRemainingString() const;

public Q_SLOTS:
    // One poll of the power sources.
    void updateBatteryInfo();

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void batteryLevelChanged(int level);
    void isChargingChanged(bool charging);
    void isPluggedInChanged(bool pluggedIn);
    void timeRemainingChanged(int minutes);
    void hasBatteryChanged(bool hasBattery);
    // A poll's answer has been applied.
    void infoUpdated();

private:
    void apply(const std::optional<PowerSource::Descriptions>& sources);
    template <typename T> void publish(T& member, T value, void (BatteryManager::*signal)(T));

    QPointer<PowerSource> m_source;
    bool m_isEnabled = true;
    int m_batteryLevel = 100;
    bool m_isCharging = false;
    bool m_isPluggedIn = false;
    int m_timeRemaining = 0;
    int m_cycleCount = 0;
    int m_health = 100;
    bool m_hasReading = false;
    bool m_hasBattery = true;
    WatchedTimer* m_poll;
    // Bumped by every poll and by stop(); an answer carries its poll's value.
    quint64 m_generation = 0;
};
