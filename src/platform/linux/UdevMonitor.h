#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Follows the devices of one kernel subsystem through udev: the events the
// udev daemon passes on for that subsystem (a device added, removed or
// changed) raise devicesChanged(), once for all the events read at one time.
// The monitor's socket is watched on the GUI thread; nothing polls. Where no
// udev daemon runs (a container), no event ever arrives.
class UdevMonitor final : public QObject {
    Q_OBJECT
public:
    explicit UdevMonitor(const QByteArray& subsystem, QObject* parent = nullptr);
    ~UdevMonitor() override;

    // Whether the monitor's socket is open and watched.
    bool isMonitoring() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void devicesChanged();

private:
    void readEvents();

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};
