#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>

// One sample of the machine: processor load, memory, network throughput and
// the processor temperature.
struct SystemMetrics {
    // Processor load of the whole machine over the last interval, 0...100 %.
    double cpuUsage = 0;
    // Memory in use, in percent of the physical memory.
    double memoryUsage = 0;
    std::uint64_t memoryTotal = 0; // bytes
    std::uint64_t memoryUsed = 0;  // bytes
    // Bytes per second over the last interval.
    std::uint64_t networkUpload = 0;
    std::uint64_t networkDownload = 0;
    // Degrees Celsius; none when no sensor gave a plausible reading.
    std::optional<double> cpuTemperature;
    // Always 0: disks are not sampled.
    double diskUsage = 0;
    // When the sample was completed.
    QDateTime lastUpdated;

    bool operator==(const SystemMetrics&) const = default;

    // The sample published before the first real one: every number 0, no
    // temperature.
    static SystemMetrics empty(const QDateTime& createdAt);

    // Upload, "/", download, each as a short byte count ("0K", "12K", "1.5M",
    // "2.0G"), with no unit per second and no spaces: "0K/0K" on an idle machine.
    QString compactNetworkString() const;
};

Q_DECLARE_METATYPE(SystemMetrics)
