#pragma once

#include "models/SystemMetrics.h"
#include "platform/HostStatistics.h"
#include "protocols/FeatureModule.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

class SmcConnection;
class Watchers;
class WatchedTimer;

// The system monitor: while started and a view shows its figures, it samples
// the machine every 2 s (processor load, memory in use, network throughput,
// the processor temperature) and publishes each sample as `metrics`. The
// first view to come has a sample taken at once unless the last one is
// younger than 2 s: its load and rates are measured since the sample before
// (or since start). Stopped, or with no
// view on screen, it keeps the last sample and costs nothing.
//
// Loads and rates are measured between two readings of the system's
// counters, on a steady clock that does not follow changes of the wall
// clock. A counter lower than at the previous reading (a reset, a wrap), an
// interface that appears or goes away, or an interval too short to measure
// never gives a negative, runaway or undefined value:
// - the load is 0 for an interval with no ticks (the baseline is kept) or
//   with a counter that went back (the baseline is taken anew);
// - an interface counts only over an interval it was there for from start to
//   end, in a direction its counter did not go back in;
// - an interval shorter than minimumIntervalSeconds (the sample taken at
//   start, right after the baselines) reports load and rates of 0 and keeps
//   the baselines, so the next sample is measured over its full interval.
class SystemMonitorManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(SystemMetrics metrics READ metrics NOTIFY metricsChanged)

public:
    static constexpr int sampleIntervalMs = 2000;
    static constexpr double minimumIntervalSeconds = 0.5;

    using Clock = std::function<QDateTime()>;
    // Seconds on a clock that only moves forward.
    using SteadyClock = std::function<double()>;

    // Without clocks, the system's wall clock and its steady clock. Either
    // platform layer may be missing: its readings are then unavailable.
    SystemMonitorManager(HostStatistics* host, SmcConnection* smc, Clock clock = {},
                         SteadyClock steadyClock = {}, QObject* parent = nullptr);
    ~SystemMonitorManager() override;

    QString featureID() const override { return QStringLiteral("systemMonitor"); }
    QString featureName() const override { return QStringLiteral("System Monitor"); }
    QString iconName() const override { return QStringLiteral("cpu"); }
    bool isEnabled() const override { return m_isEnabled; }
    // The switch alone: starting and stopping are the caller's.
    void setIsEnabled(bool enabled) override;

    // When switched on: takes fresh baselines and samples every 2 s while a
    // view shows the figures (one at once when one does already). Started
    // already, nothing changes (one timer, the same baselines).
    void start() override;
    // Ends the sampling and forgets the baselines; the last sample stays.
    void stop() override;
    bool isStarted() const;
    // Whether the 2 s sampling runs: started and watched.
    bool isSampling() const;
    // The views that show the figures count themselves in while on screen.
    Watchers* watchers() const;

    const SystemMetrics& metrics() const { return m_metrics; }
    // Whether `metrics` holds a load and rates measured over an interval:
    // false for the empty sample published first and for a sample whose
    // load or rates read 0 without measuring anything (the first after
    // fresh baselines, one across a counter reset, one after too short an
    // interval).
    bool isMeasured() const { return m_isMeasured; }

public Q_SLOTS:
    // Takes one sample and publishes it (the timer's tick).
    void updateMetrics();

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void metricsChanged(const SystemMetrics& metrics);

private:
    struct NetworkBytes {
        std::uint64_t upload = 0;
        std::uint64_t download = 0;
    };
    using InterfaceTable = QHash<QString, NetworkBytes>;
    struct MemoryReading {
        double percent = 0;
        std::uint64_t used = 0;
        std::uint64_t total = 0;
    };

    QDateTime now() const;
    double steadyNow() const;
    std::optional<HostStatistics::ProcessorTicks> readCPUTicks() const;
    // None where the interval measures nothing (the sample then reads 0).
    std::optional<double> calculateCPUUsage();
    MemoryReading calculateMemoryUsage() const;
    InterfaceTable readNetworkBytes() const;
    std::optional<NetworkBytes> calculateNetworkSpeed();

    HostStatistics* m_host;
    SmcConnection* m_smc;
    Clock m_clock;
    SteadyClock m_steadyClock;
    bool m_isEnabled = true;
    SystemMetrics m_metrics;
    bool m_isMeasured = false;
    WatchedTimer* m_sampling;

    std::optional<HostStatistics::ProcessorTicks> m_previousCPUInfo;
    double m_previousCPUTimestamp = 0;
    // Per interface, so one that appears or goes away changes no rate.
    std::optional<InterfaceTable> m_previousNetworkBytes;
    std::optional<double> m_previousNetworkTimestamp;
    // On the steady clock.
    std::optional<double> m_lastSampleTime;
};
