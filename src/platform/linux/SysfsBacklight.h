#pragma once

#include "platform/Backlight.h"

#include <QString>

#include <optional>

class QSocketNotifier;
class UdevMonitor;

// The backlight under /sys/class/backlight (the root is settable for tests).
// Of the devices that give a reading (a maximum above 0 and a level within
// it) it takes the one the kernel prefers: type "firmware", then
// "platform", then "raw"; devices of one type by name. The level is
// brightness / max_brightness.
//
// The backlight core announces every change of a device's level, whether a
// program wrote it or a hotkey changed it, by notifying pollers of the
// device's "actual_brightness" attribute. A device on sysfs is therefore
// watched through that attribute; one elsewhere (a copy of the tree, as in
// tests) announces nothing and must be polled.
//
// Devices come and go after start (a graphics driver that loads late, a
// monitor that exposes its brightness): on sysfs the layer follows the
// "backlight" subsystem through udev, and each event chooses the device
// anew; a tree elsewhere is chosen anew when devicesChanged() is called.
class SysfsBacklight final : public Backlight {
    Q_OBJECT
public:
    static QString defaultRoot() { return QStringLiteral("/sys/class/backlight"); }

    explicit SysfsBacklight(const QString& root = defaultRoot(), QObject* parent = nullptr);
    ~SysfsBacklight() override;

    // The chosen device's folder; empty when there is none.
    QString devicePath() const { return m_device; }

    // The level the two files' texts give: each must hold a whole number of
    // decimal digits (surrounding white space allowed), the maximum must be
    // above 0 and the level must not exceed it. Anything else is no reading.
    static std::optional<double> level(const QByteArray& brightness, const QByteArray& maximum);

    bool hasDevice() const override { return !m_device.isEmpty(); }
    std::optional<double> brightness() const override;
    bool announcesChanges() const override { return m_announces; }
    void startWatching() override;
    void stopWatching() override;

    // Chooses the device again from the devices there now; when the choice
    // differs, ends a watch of the old one and raises deviceChanged().
    void devicesChanged();

private:
    QString chooseDevice() const;
    void use(const QString& device);
    void announced();

    QString m_root;
    UdevMonitor* m_monitor = nullptr;
    QString m_device;
    bool m_announces = false;
    int m_watchedFile = -1;
    QSocketNotifier* m_notifier = nullptr;
};
