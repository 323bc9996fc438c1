#pragma once

#include "models/AudioOutputDevice.h"
#include "support/Log.h"

#include <QList>

#include <functional>
#include <optional>

// What the program and the module "tarvelo-audio" share. The module holds the
// audio output layer over libpulse (PulseAudioOutput), which brings in the
// sound server's client libraries, its codecs and Kerberos: kept in a module,
// none of it is loaded before the volume display first follows the volume
// (OnDemandAudioOutput decides).
namespace AudioModule {

// Raised whenever what crosses between the two changes.
inline constexpr int interfaceVersion = 1;
// The module's file, without the suffix QLibrary adds.
inline constexpr char fileName[] = "tarvelo-audio";
// `PrepareFunction` and `OpenFunction`, exported by the module with C linkage.
inline constexpr char prepareEntryPoint[] = "tarvelo_audio_prepare";
inline constexpr char openEntryPoint[] = "tarvelo_audio_open";

// Each runs on the GUI thread, never after the output is deleted, and comes
// when the AudioOutput signal of the same name would.
struct Hooks {
    std::function<void(bool available)> availableChanged;
    std::function<void()> outputDevicesChanged;
    std::function<void()> defaultDeviceChanged;
    std::function<void(double volume, bool muted)> volumeChanged;
    // Where the module's log lines go, from any thread.
    Log::Sink log;
};

// The audio outputs, used on the GUI thread; each call does what
// AudioOutput's of the same name does.
class Output {
public:
    virtual ~Output() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isAvailable() const = 0;
    virtual QList<AudioOutputDevice> outputDevices() const = 0;
    virtual std::optional<quint32> defaultDeviceID() const = 0;
    virtual bool setDefaultDevice(quint32 id) = 0;
    virtual std::optional<double> volume() const = 0;
    virtual bool isMuted() const = 0;
    virtual bool setVolume(double volume) = 0;
};

// Runs on a worker thread. False when `version` is not the module's.
using PrepareFunction = bool (*)(int version);
// Opens the output on the GUI thread, after PrepareFunction, with a copy of
// the hooks. nullptr when `version` is not the module's or there are no hooks.
using OpenFunction = Output* (*)(int version, const Hooks* hooks);

} // namespace AudioModule
