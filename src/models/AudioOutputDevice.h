#pragma once

#include <QString>
#include <QtGlobal>

// One audio output device (a sink of the sound server).
struct AudioOutputDevice {
    // The server's identifier of the device for this connection. 0 is a
    // valid identifier; "no device" is spelled as an empty optional.
    quint32 id = 0;
    // The server's stable name of the device ("alsa_output.pci-0000_00_1f.3.analog-stereo").
    QString name;
    // The human-readable name ("Built-in Audio Analog Stereo"); may be empty.
    QString description;

    // What a list of devices shows: the description, else the name.
    QString displayName() const { return description.isEmpty() ? name : description; }

    bool operator==(const AudioOutputDevice&) const = default;
};
