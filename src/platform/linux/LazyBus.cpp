#include "platform/linux/LazyBus.h"

#include <QThreadPool>

#include <atomic>

namespace {

enum class Outcome { unknown, connected, failed };

// What the worker found, per bus type.
std::atomic<Outcome>& outcome(QDBusConnection::BusType type) {
    static std::atomic<Outcome> session{Outcome::unknown};
    static std::atomic<Outcome> system{Outcome::unknown};
    return type == QDBusConnection::SystemBus ? system : session;
}

QDBusConnection programBus(QDBusConnection::BusType type) {
    return type == QDBusConnection::SystemBus ? QDBusConnection::systemBus()
                                              : QDBusConnection::sessionBus();
}

} // namespace

LazyBus::LazyBus(QDBusConnection::BusType type) : m_type(type) {}

LazyBus::LazyBus(const QDBusConnection& connection)
    : m_type(QDBusConnection::SessionBus), m_connection(connection) {}

void LazyBus::connectInBackground() {
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    // The application waits for the global pool when it ends, so a quit
    // during the greeting does not pull Qt D-Bus away from under it.
    QThreadPool::globalInstance()->start([] {
        for (const QDBusConnection::BusType type :
             {QDBusConnection::SessionBus, QDBusConnection::SystemBus})
            outcome(type) = programBus(type).isConnected() ? Outcome::connected : Outcome::failed;
    });
}

QDBusConnection& LazyBus::get() const {
    if (!m_connection)
        m_connection = programBus(m_type);
    return *m_connection;
}

bool LazyBus::mayBeConnected() const {
    if (m_connection)
        return m_connection->isConnected();
    return outcome(m_type) != Outcome::failed;
}
