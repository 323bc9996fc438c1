#pragma once

#include "models/AudioOutputDevice.h"

#include <QList>
#include <QObject>

#include <optional>

// The machine's audio outputs: the device list, the default output device,
// its volume and whether it is muted. The layer keeps what the sound server
// last told it, so every read answers at once from that state; changes made
// elsewhere arrive as signals on the GUI thread. When no server answers, the
// layer is unavailable: no devices, no default device, no volume; it keeps
// trying to reach one, and when one answers (again) it publishes everything
// anew.
class AudioOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Connects to the sound server and follows its changes, reconnecting
    // whenever the server goes away or is not there yet; stop() lets go,
    // forgets what it knew and drops every answer still on its way. Both may
    // be called any number of times.
    virtual void start() = 0;
    virtual void stop() = 0;

    // True while a server answers.
    virtual bool isAvailable() const = 0;

    // Every output device, in the order the server lists them.
    virtual QList<AudioOutputDevice> outputDevices() const = 0;
    // The default output device; nothing when unavailable or when the server
    // names no device of the list.
    virtual std::optional<quint32> defaultDeviceID() const = 0;
    // Asks the server to make the device the default output. False when that
    // cannot even be asked (unavailable, unknown device). A switch the server
    // refuses later is logged and announced through defaultDeviceChanged(),
    // so that whoever marked the chosen device reads the real default again.
    virtual bool setDefaultDevice(quint32 id) = 0;

    // The default device's volume, 0...1 (the loudest channel, amplification
    // above 100 % read as 1); nothing when there is no default device.
    virtual std::optional<double> volume() const = 0;
    // Whether the default device is muted; its volume() stays what it was
    // set to. False when there is no default device.
    virtual bool isMuted() const = 0;
    // Sets the default device's volume, clamped into 0...1, keeping the
    // balance between its channels. False when there is no default device or
    // the value is not a number.
    virtual bool setVolume(double volume) = 0;

Q_SIGNALS:
    void availableChanged(bool available);
    // The list of output devices (or a device's name) changed.
    void outputDevicesChanged();
    // Another device became the default output (read volume() and
    // isMuted() anew), or a requested switch failed.
    void defaultDeviceChanged();
    // The volume or the mute of the default device changed while it stayed
    // the default: what a volume display reports.
    void volumeChanged(double volume, bool muted);
};
