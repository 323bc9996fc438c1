#pragma once

#include "platform/SleepMonitor.h"
#include "platform/linux/LazyBus.h"

#include <QDBusConnection>
#include <QString>

class QSocketNotifier;

// Wakes through logind: its manager's PrepareForSleep(false) on the system
// bus. A wall clock set by hand or by time synchronisation (and a wake that
// the kernel reports as one) through a kernel timer that is cancelled when
// the clock is set, watched on the GUI thread; nothing polls. Without a
// system bus or logind only the clock is followed. The system bus is taken
// when the first listener connects to resumed(), not when the monitor is
// made.
class SystemSleepMonitor final : public SleepMonitor {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.login1");
    static inline const QString path = QStringLiteral("/org/freedesktop/login1");
    static inline const QString interface = QStringLiteral("org.freedesktop.login1.Manager");

    explicit SystemSleepMonitor(LazyBus bus = LazyBus(QDBusConnection::SystemBus),
                                QObject* parent = nullptr);
    ~SystemSleepMonitor() override;

    // Whether a setting of the wall clock is watched.
    bool watchesTheClock() const { return m_clockNotifier != nullptr; }

protected:
    void connectNotify(const QMetaMethod& signal) override;

private Q_SLOTS:
    void prepareForSleep(bool start);

private:
    void followLogind();
    void watchClock();
    // Sets the kernel timer again; false when it cannot be set.
    bool armClockTimer();
    void clockTimerReady();

    LazyBus m_bus;
    bool m_followingLogind = false;
    int m_clockTimer = -1;
    QSocketNotifier* m_clockNotifier = nullptr;
};
