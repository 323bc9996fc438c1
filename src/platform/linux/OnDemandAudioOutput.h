#pragma once

#include "platform/AudioOutput.h"
#include "platform/linux/AudioModule.h"

#include <QString>

#include <memory>

class ModuleLoader;

// The audio outputs through the module "tarvelo-audio" (see AudioModule.h),
// loaded on a worker thread the first time the layer is started. Until the
// module is there the layer is unavailable, as it is while no sound server
// answers: no devices, no default device, no volume, and nothing can be set;
// once it is, it is started if it is still wanted, and publishes what it
// finds through the signals. Without the module the layer stays unavailable,
// said once in the log.
class OnDemandAudioOutput final : public AudioOutput {
    Q_OBJECT
public:
    // The module beside the executable.
    explicit OnDemandAudioOutput(QObject* parent = nullptr);
    explicit OnDemandAudioOutput(const QString& modulePath, QObject* parent = nullptr);
    ~OnDemandAudioOutput() override;

    // Whether the module's output is open.
    bool isLoaded() const { return m_output != nullptr; }

    void start() override;
    void stop() override;
    bool isAvailable() const override;
    QList<AudioOutputDevice> outputDevices() const override;
    std::optional<quint32> defaultDeviceID() const override;
    bool setDefaultDevice(quint32 id) override;
    std::optional<double> volume() const override;
    bool isMuted() const override;
    bool setVolume(double volume) override;

private:
    void loaded();

    ModuleLoader* m_loader;
    std::unique_ptr<AudioModule::Output> m_output;
    // Between start() and stop().
    bool m_started = false;
};
