#pragma once

#include "platform/HostStatistics.h"

#include <QString>

// Host statistics from the kernel's /proc files, under a settable root ("/"
// in the program, a fixture tree in tests):
// - processor ticks: the "cpu" line of proc/stat, the sum over all processors.
//   user = user (guest time included); nice = nice (guest nice included);
//   system = system + irq + softirq + steal; idle = idle + iowait.
// - memory: proc/meminfo; physical memory = MemTotal, in use = MemTotal
//   minus MemAvailable (what cannot be handed out without taking it from a
//   program: the counterpart of active, wired and compressed pages).
// - network: proc/net/dev, the interfaces that carry the machine's own
//   traffic; sent = transmit bytes, received = receive bytes. What each
//   interface is, sys/class/net/<name> tells: loopback (type 772), tunnels
//   (type 65534 for tun and WireGuard, 512 for PPP; a tun or tap device that
//   is no bridge port), and devices backed by hardware (a "device" link)
//   count. Bridges, veth pairs, VLANs and others that only pass on what
//   another interface carries too would count it twice, and an interface
//   whose kind cannot be told is not counted either.
// A file that cannot be read, or holds something else than the kernel
// writes, gives no value.
class ProcHostStatistics final : public HostStatistics {
public:
    explicit ProcHostStatistics(QString root = QStringLiteral("/"));

    std::optional<ProcessorTicks> processorTicks() const override;
    std::uint64_t physicalMemory() const override;
    std::optional<std::uint64_t> memoryInUse() const override;
    std::optional<QList<InterfaceBytes>> interfaceBytes() const override;

private:
    struct MemoryInfo {
        std::optional<std::uint64_t> total;
        std::optional<std::uint64_t> available;
    };
    MemoryInfo readMemoryInfo() const;
    QString path(const char* relative) const;
    bool carriesOwnTraffic(const QString& name) const;

    QString m_root;
};
