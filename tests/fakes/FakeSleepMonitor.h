#pragma once

#include "platform/SleepMonitor.h"

// A SleepMonitor whose wakes the test posts.
class FakeSleepMonitor final : public SleepMonitor {
    Q_OBJECT
public:
    using SleepMonitor::SleepMonitor;

    void postResume() { Q_EMIT resumed(); }
};
