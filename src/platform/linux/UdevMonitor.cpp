/*
 * Opens a udev netlink monitor filtered to one subsystem and watches its socket with a notifier on
 * the owning thread. Each wake-up drains up to 64 queued device events, discards their contents,
 * and signals once if any were read.
 */
#include "platform/linux/UdevMonitor.h"

#include "support/Log.h"

#include <QSocketNotifier>

#include <libudev.h>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("Udev"));
    return log;
}

// Events read at one wake-up; more wake the notifier again.
constexpr int kEventsPerRead = 64;

} // namespace

// Any failed step leaves m_notifier null, so isMonitoring() reports false and readEvents is never
// connected. The destructor still releases the udev handles that were made.
UdevMonitor::UdevMonitor(const QByteArray& subsystem, QObject* parent) : QObject(parent) {
    m_udev = udev_new();
    if (m_udev)
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(m_monitor, subsystem.constData(), nullptr) <
            0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        logger().error("Cannot follow %{public}s devices through udev", subsystem);
        return;
    }
    const int fd = udev_monitor_get_fd(m_monitor);
    if (fd < 0) {
        logger().error("Cannot follow %{public}s devices through udev", subsystem);
        return;
    }
    // The notifier is deleted before the monitor in the destructor, so it never watches a
    // descriptor that udev has already closed.
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevMonitor::readEvents);
}

UdevMonitor::~UdevMonitor() {
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

// Events beyond the cap stay queued and keep the socket readable, so the notifier fires again for
// them.
void UdevMonitor::readEvents() {
    int events = 0;
    // The socket does not block: an empty queue gives no device.
    while (events < kEventsPerRead) {
        udev_device* device = udev_monitor_receive_device(m_monitor);
        if (!device)
            break;
        udev_device_unref(device);
        ++events;
    }
    if (events > 0)
        Q_EMIT devicesChanged();
}
