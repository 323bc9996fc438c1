#pragma once

#include <QObject>

// Tells when the machine wakes from suspend or hibernation, or the wall clock
// is set: the moments when what was planned by the clock has to be planned
// again.
class SleepMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The machine has just woken, or the wall clock was set; either way the
    // wall clock may have moved far.
    void resumed();
};
