#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus daemon of the test's own that stands in for the system bus: it is
// started with a session-like configuration (anyone may own any name) and
// DBUS_SYSTEM_BUS_ADDRESS points at it, so QDBusConnection::systemBus()
// reaches it. Start it before anything in the process touches the system
// bus; it stops when the object goes.
class PrivateSystemBus {
public:
    PrivateSystemBus() = default;
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // False when no daemon could be started.
    bool start();
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};
