#pragma once

#include <QDBusConnection>

#include <optional>

// A D-Bus connection taken when it is first used, not when its owner is made.
// The program's own session and system buses are connected on a worker thread
// as the program starts (connectInBackground()): no constructor, and no first
// use on the GUI thread, waits for a bus to answer its greeting (a first use
// that comes before the worker is done waits only for what is left of it).
class LazyBus {
public:
    // The program's session or system bus.
    explicit LazyBus(QDBusConnection::BusType type);
    // A connection made already (tests hand in private buses).
    LazyBus(const QDBusConnection& connection);

    // Starts connecting the session and the system bus on a worker thread;
    // later calls do nothing.
    static void connectInBackground();

    // The connection; the program's bus is taken on the first call.
    QDBusConnection& get() const;
    QDBusConnection* operator->() const { return &get(); }
    bool isTaken() const { return m_connection.has_value(); }
    // Whether the bus is connected, or may yet be, asked without connecting:
    // once taken, or once the worker has connected it or failed to, whether
    // it is connected; before that, true.
    bool mayBeConnected() const;

private:
    QDBusConnection::BusType m_type;
    mutable std::optional<QDBusConnection> m_connection;
};
