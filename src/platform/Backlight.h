#pragma once

#include <QObject>

#include <optional>

// The display's backlight. A machine without a backlight device (a desktop
// monitor, a virtual machine) has none; brightness() then gives nothing.
class Backlight : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool hasDevice() const = 0;
    // The brightness, 0...1; nothing without a device, or when the device's
    // reading is unreadable or makes no sense.
    virtual std::optional<double> brightness() const = 0;

    // Whether the device announces its changes: while watching, each one
    // raises brightnessChanged(). A device that does not must be polled.
    virtual bool announcesChanges() const = 0;
    virtual void startWatching() = 0;
    virtual void stopWatching() = 0;

Q_SIGNALS:
    void brightnessChanged();
    // A device appeared, went away or took the place of the one there:
    // hasDevice(), brightness() and announcesChanges() may answer otherwise
    // now, and a watch of the old device has ended.
    void deviceChanged();
};
