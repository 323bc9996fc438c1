/*
 * Raises resumed() when logind reports the end of a sleep and whenever the realtime clock is set.
 * The clock watch starts in the constructor: a timerfd armed far in the future with cancel-on-set
 * turns readable when the clock is set, and clockTimerReady() arms it again. The logind
 * subscription waits until connectNotify() sees the first connection to resumed(), and
 * followLogind() makes it at most once.
 */
#include "platform/linux/SystemSleepMonitor.h"

#include "support/Log.h"

#include <QDBusError>
#include <QMetaMethod>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("SleepMonitor"));
    return instance;
}

// The timer only has to outlive the program: it is never meant to expire.
constexpr time_t kClockTimerYears = 50;

} // namespace

SystemSleepMonitor::SystemSleepMonitor(LazyBus bus, QObject* parent)
    : SleepMonitor(parent), m_bus(std::move(bus)) {
    watchClock();
}

void SystemSleepMonitor::connectNotify(const QMetaMethod& signal) {
    // Only a connection to resumed() takes the bus; connecting to other signals does not.
    if (signal == QMetaMethod::fromSignal(&SleepMonitor::resumed))
        followLogind();
}

void SystemSleepMonitor::followLogind() {
    if (m_followingLogind)
        return;
    // Set before trying, so a failed subscription is not tried again for later listeners.
    m_followingLogind = true;
    QDBusConnection& connection = m_bus.get();
    if (!connection.isConnected() ||
        !connection.connect(service, path, interface, QStringLiteral("PrepareForSleep"), this,
                            SLOT(prepareForSleep(bool)))) {
        log().info("Not following suspend and resume: no system bus (%s)",
                   connection.lastError().message());
    }
}

SystemSleepMonitor::~SystemSleepMonitor() {
    delete m_clockNotifier;
    if (m_clockTimer >= 0)
        ::close(m_clockTimer);
}

void SystemSleepMonitor::prepareForSleep(bool start) {
    // PrepareForSleep(true) comes before the sleep and is ignored.
    if (!start)
        Q_EMIT resumed();
}

void SystemSleepMonitor::watchClock() {
    m_clockTimer = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_clockTimer < 0 || !armClockTimer()) {
        log().info("Not following changes of the clock: %{public}s", std::strerror(errno));
        if (m_clockTimer >= 0)
            ::close(m_clockTimer);
        m_clockTimer = -1;
        return;
    }
    m_clockNotifier = new QSocketNotifier(m_clockTimer, QSocketNotifier::Read, this);
    connect(m_clockNotifier, &QSocketNotifier::activated, this,
            &SystemSleepMonitor::clockTimerReady);
}

bool SystemSleepMonitor::armClockTimer() {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    itimerspec spec{};
    // Now plus 50 × 365 days, about 1.58e9 seconds; the absolute flag is required for
    // cancel-on-set to apply.
    spec.it_value.tv_sec = now.tv_sec + kClockTimerYears * 365 * 24 * 3600;
    return ::timerfd_settime(m_clockTimer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec,
                             nullptr) == 0;
}

void SystemSleepMonitor::clockTimerReady() {
    std::uint64_t expirations = 0;
    const ssize_t read = ::read(m_clockTimer, &expirations, sizeof expirations);
    // A timer cancelled by a setting of the clock reads as ECANCELED; it has
    // to be set again to watch on.
    const bool clockSet = read < 0 && errno == ECANCELED;
    // A wake with nothing to read changes nothing and leaves the timer as it is.
    if (read < 0 && errno == EAGAIN)
        return;
    // The timer is armed again after a cancel as after an expiry; when that fails the notifier is
    // disabled so it stops waking on a timer that no longer watches.
    if (!armClockTimer()) {
        log().error("Stopped following changes of the clock: %{public}s", std::strerror(errno));
        m_clockNotifier->setEnabled(false);
    }
    // Only a setting of the clock raises resumed(); a plain expiry just arms the timer again.
    if (clockSet)
        Q_EMIT resumed();
}
