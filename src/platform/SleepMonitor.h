#pragma once

#include <QObject>

// Tells when the machine wakes from suspend or hibernation.
class SleepMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The machine has just woken; the wall clock may have moved far.
    void resumed();
};
