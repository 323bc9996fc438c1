#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The machine's processor, memory and network counters. Every read answers
// at once from the system's own counters, synchronously; a counter that cannot
// be read gives no value.
class HostStatistics {
public:
    // Processor time spent in each state since boot, summed over all
    // processors, in the system's ticks.
    struct ProcessorTicks {
        std::uint64_t user = 0;
        std::uint64_t system = 0;
        std::uint64_t idle = 0;
        std::uint64_t nice = 0;

        bool operator==(const ProcessorTicks&) const = default;
    };

    // Bytes one network interface has sent and received since it came up.
    struct InterfaceBytes {
        QString name;
        std::uint64_t sent = 0;
        std::uint64_t received = 0;

        bool operator==(const InterfaceBytes&) const = default;
    };

    virtual ~HostStatistics() = default;

    virtual std::optional<ProcessorTicks> processorTicks() const = 0;
    // The physical memory in bytes; 0 when it cannot be read.
    virtual std::uint64_t physicalMemory() const = 0;
    // The memory in use, in bytes: what programs hold and the system cannot
    // hand out without taking it from them.
    virtual std::optional<std::uint64_t> memoryInUse() const = 0;
    // The byte counters of the interfaces that carry the machine's own
    // traffic (loopback included; interfaces that only pass on what another
    // one carries left out, so nothing counts twice); no value when the
    // list cannot be read.
    virtual std::optional<QList<InterfaceBytes>> interfaceBytes() const = 0;
};
