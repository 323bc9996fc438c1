/*
 * Samples the machine on a WatchedTimer. Each tick of updateMetrics reads processor ticks, memory,
 * per-interface byte counters and the temperature, then stores and emits one SystemMetrics. Load
 * and rates are differences from baselines that start() takes and stop() drops. calculateCPUUsage
 * and calculateNetworkSpeed each move their baseline only once an interval is measured or found
 * unmeasurable. The injected clocks, or the system's own, stamp each sample (wall clock) and time
 * each interval (steady clock).
 */
#include "features/systemmonitor/SystemMonitorManager.h"

#include "features/systemmonitor/SMCTemperature.h"
#include "support/SafeNumber.h"
#include "support/WatchedTimer.h"

#include <chrono>

SystemMonitorManager::SystemMonitorManager(HostStatistics* host, SmcConnection* smc, Clock clock,
                                           SteadyClock steadyClock, QObject* parent)
    : QObject(parent), m_host(host), m_smc(smc), m_clock(std::move(clock)),
      m_steadyClock(std::move(steadyClock)),
      m_sampling(new WatchedTimer(
          sampleIntervalMs, [this] { updateMetrics(); }, this)) {
    // A view that comes within an interval of the last sample shows that one.
    m_sampling->setUntilDue([this]() -> qint64 {
        // Before any sample, the timer is due at once.
        if (!m_lastSampleTime)
            return 0;
        // A sample 0.5 s old gives 2000 - 500 = 1500 ms until due. One older than 2 s clamps to 0,
        // and a steady clock that went back clamps to 2000.
        const double age = steadyNow() - *m_lastSampleTime;
        return SafeNumber::roundToInt(
            SafeNumber::clamp(sampleIntervalMs - age * 1000, 0, sampleIntervalMs, 0), 0);
    });
    // Set before any tick, so metrics() holds a sample stamped at construction.
    m_metrics = SystemMetrics::empty(now());
}

SystemMonitorManager::~SystemMonitorManager() = default;

void SystemMonitorManager::setIsEnabled(bool enabled) {
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

QDateTime SystemMonitorManager::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

double SystemMonitorManager::steadyNow() const {
    if (m_steadyClock)
        return m_steadyClock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SystemMonitorManager::start() {
    // A disabled manager does not start, and a second start keeps the running baselines.
    if (!m_isEnabled || m_sampling->isOn())
        return;
    // Baselines come before the timer goes on, so the first tick measures from start. If that tick
    // is under minimumIntervalSeconds later, these baselines are kept.
    m_previousCPUInfo = readCPUTicks();
    m_previousCPUTimestamp = steadyNow();
    m_previousNetworkBytes = readNetworkBytes();
    m_previousNetworkTimestamp = steadyNow();
    m_sampling->setOn(true);
}

void SystemMonitorManager::stop() {
    m_sampling->setOn(false);
    // m_lastSampleTime survives stop, so after a quick restart the until-due callback still ages
    // the last sample.
    m_previousCPUInfo.reset();
    m_previousNetworkBytes.reset();
    m_previousNetworkTimestamp.reset();
}

bool SystemMonitorManager::isStarted() const {
    return m_sampling->isOn();
}

bool SystemMonitorManager::isSampling() const {
    return m_sampling->isRunning();
}

Watchers* SystemMonitorManager::watchers() const {
    return m_sampling->watchers();
}

void SystemMonitorManager::updateMetrics() {
    SystemMetrics sample;
    const std::optional<double> load = calculateCPUUsage();
    // An unmeasured load reads 0 here, while m_isMeasured records that it was not measured.
    sample.cpuUsage = load.value_or(0);
    const MemoryReading memory = calculateMemoryUsage();
    sample.memoryUsage = memory.percent;
    sample.memoryUsed = memory.used;
    sample.memoryTotal = memory.total;
    const std::optional<NetworkBytes> speed = calculateNetworkSpeed();
    sample.networkUpload = speed ? speed->upload : 0;
    sample.networkDownload = speed ? speed->download : 0;
    sample.cpuTemperature = SMCTemperature::readCPUTemperature(m_smc);
    sample.diskUsage = 0;
    sample.lastUpdated = now();
    m_lastSampleTime = steadyNow();
    m_metrics = sample;
    m_isMeasured = load && speed;
    Q_EMIT metricsChanged(m_metrics);
}

std::optional<HostStatistics::ProcessorTicks> SystemMonitorManager::readCPUTicks() const {
    return m_host ? m_host->processorTicks() : std::nullopt;
}

std::optional<double> SystemMonitorManager::calculateCPUUsage() {
    const auto current = readCPUTicks();
    const double time = steadyNow();
    // Without ticks or a baseline, the current reading (possibly none) and its time become the
    // baseline.
    if (!current || !m_previousCPUInfo) {
        m_previousCPUInfo = current;
        m_previousCPUTimestamp = time;
        return std::nullopt;
    }
    const double elapsed = time - m_previousCPUTimestamp;
    // A short interval keeps the old baseline, so the next tick measures across both intervals. A
    // negative elapsed time falls through to the reset case below.
    if (elapsed >= 0 && elapsed < minimumIntervalSeconds)
        return std::nullopt;
    const HostStatistics::ProcessorTicks& previous = *m_previousCPUInfo;
    const bool wentBack = current->user < previous.user || current->system < previous.system ||
                          current->idle < previous.idle || current->nice < previous.nice;
    if (wentBack || elapsed < 0) {
        // Nothing to measure across a reset: this interval starts the next.
        m_previousCPUInfo = current;
        m_previousCPUTimestamp = time;
        return std::nullopt;
    }
    // User +30, system +10, idle +150 and nice +10 ticks give busy 40 over total 200, a load of
    // 20%. Nice ticks count only in the total.
    const double busy =
        double(current->user - previous.user) + double(current->system - previous.system);
    const double total =
        busy + double(current->idle - previous.idle) + double(current->nice - previous.nice);
    // With no ticks at all, the load is 0 and the baseline is kept.
    if (total <= 0)
        return 0;
    m_previousCPUInfo = current;
    m_previousCPUTimestamp = time;
    return busy / total * 100.0;
}

SystemMonitorManager::MemoryReading SystemMonitorManager::calculateMemoryUsage() const {
    MemoryReading reading;
    // Without a host, the total and used figures are 0; without a used figure, percent stays 0
    // even with a known total.
    reading.total = m_host ? m_host->physicalMemory() : 0;
    const auto used = m_host ? m_host->memoryInUse() : std::nullopt;
    if (!used)
        return reading;
    reading.used = *used;
    if (reading.total > 0)
        reading.percent = double(reading.used) / double(reading.total) * 100.0;
    return reading;
}

SystemMonitorManager::InterfaceTable SystemMonitorManager::readNetworkBytes() const {
    InterfaceTable table;
    const auto interfaces = m_host ? m_host->interfaceBytes() : std::nullopt;
    if (!interfaces)
        return table;
    for (const HostStatistics::InterfaceBytes& interface : *interfaces)
        table.insert(interface.name, {interface.sent, interface.received});
    return table;
}

std::optional<SystemMonitorManager::NetworkBytes> SystemMonitorManager::calculateNetworkSpeed() {
    const InterfaceTable current = readNetworkBytes();
    const double time = steadyNow();
    // A missing baseline, or a steady clock that did not move forward, makes this reading the new
    // baseline.
    if (!m_previousNetworkBytes || !m_previousNetworkTimestamp ||
        time - *m_previousNetworkTimestamp <= 0) {
        m_previousNetworkBytes = current;
        m_previousNetworkTimestamp = time;
        return std::nullopt;
    }
    const double elapsed = time - *m_previousNetworkTimestamp;
    if (elapsed < minimumIntervalSeconds)
        return std::nullopt;
    double upload = 0;
    double download = 0;
    // Only interfaces present in both readings add bytes, and a direction whose counter went back
    // adds nothing for that interface.
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        const auto before = m_previousNetworkBytes->constFind(it.key());
        if (before == m_previousNetworkBytes->cend())
            continue; // new since the last reading
        if (it->upload >= before->upload)
            upload += double(it->upload - before->upload);
        if (it->download >= before->download)
            download += double(it->download - before->download);
    }
    m_previousNetworkBytes = current;
    m_previousNetworkTimestamp = time;
    // 3,000 bytes sent over 2 s give 1,500 bytes per second; a rate toInteger gives no value for
    // reads 0.
    return NetworkBytes{SafeNumber::toInteger<std::uint64_t>(upload / elapsed).value_or(0),
                        SafeNumber::toInteger<std::uint64_t>(download / elapsed).value_or(0)};
}
