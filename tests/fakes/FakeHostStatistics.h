/*
 * Returns whatever processor ticks, memory and interface counts the test assigns to its public
 * fields.
 */
#pragma once

#include "platform/HostStatistics.h"

// Counters the test sets; every read counts.
class FakeHostStatistics final : public HostStatistics {
public:
    std::optional<ProcessorTicks> processorTicks() const override {
        // Only the tick and interface reads raise reads; the memory getters leave it unchanged.
        ++reads;
        return ticks;
    }
    std::uint64_t physicalMemory() const override { return totalMemory; }
    std::optional<std::uint64_t> memoryInUse() const override { return usedMemory; }
    std::optional<QList<InterfaceBytes>> interfaceBytes() const override {
        ++reads;
        return interfaces;
    }

    std::optional<ProcessorTicks> ticks;
    std::uint64_t totalMemory = 0;
    std::optional<std::uint64_t> usedMemory;
    std::optional<QList<InterfaceBytes>> interfaces;
    // Mutable so the const getters can count.
    mutable int reads = 0;
};
