// The entry points of the module "tarvelo-audio" (see AudioModule.h).
#include "platform/linux/AudioModule.h"
#include "platform/linux/audio/PulseAudioOutput.h"

namespace {

// Adapts PulseAudioOutput to the module's Output interface: every call passes straight through,
// and each signal of the output is forwarded to the matching hook, skipped when that hook is
// unset.
class ModuleOutput final : public AudioModule::Output {
public:
    // These connections have no context object, so they last as long as m_output, which is a
    // member and lives exactly as long as the lambdas' captured this.
    explicit ModuleOutput(const AudioModule::Hooks& hooks) : m_hooks(hooks) {
        QObject::connect(&m_output, &AudioOutput::availableChanged, [this](bool available) {
            if (m_hooks.availableChanged)
                m_hooks.availableChanged(available);
        });
        QObject::connect(&m_output, &AudioOutput::outputDevicesChanged, [this] {
            if (m_hooks.outputDevicesChanged)
                m_hooks.outputDevicesChanged();
        });
        QObject::connect(&m_output, &AudioOutput::defaultDeviceChanged, [this] {
            if (m_hooks.defaultDeviceChanged)
                m_hooks.defaultDeviceChanged();
        });
        QObject::connect(&m_output, &AudioOutput::volumeChanged, [this](double volume, bool muted) {
            if (m_hooks.volumeChanged)
                m_hooks.volumeChanged(volume, muted);
        });
    }

    void start() override { m_output.start(); }
    void stop() override { m_output.stop(); }
    bool isAvailable() const override { return m_output.isAvailable(); }
    QList<AudioOutputDevice> outputDevices() const override { return m_output.outputDevices(); }
    std::optional<quint32> defaultDeviceID() const override { return m_output.defaultDeviceID(); }
    bool setDefaultDevice(quint32 id) override { return m_output.setDefaultDevice(id); }
    std::optional<double> volume() const override { return m_output.volume(); }
    bool isMuted() const override { return m_output.isMuted(); }
    bool setVolume(double volume) override { return m_output.setVolume(volume); }

private:
    // Declared first: the output, going first, may still report to them.
    AudioModule::Hooks m_hooks;
    PulseAudioOutput m_output;
};

} // namespace

// Only checks that the caller speaks the same interface version; nothing else is prepared here.
extern "C" Q_DECL_EXPORT bool tarvelo_audio_prepare(int version) {
    // The client library sets itself up with the first connection, on the
    // layer's own thread.
    return version == AudioModule::interfaceVersion;
}

// Refuses a mismatched version or missing hooks with null. The log sink is set before the output
// is made, so anything it logs goes through hooks->log. The hooks are stored by value; the output
// comes back unstarted and belongs to the caller.
extern "C" Q_DECL_EXPORT AudioModule::Output* tarvelo_audio_open(int version,
                                                                 const AudioModule::Hooks* hooks) {
    if (version != AudioModule::interfaceVersion || !hooks)
        return nullptr;
    Log::setSink(hooks->log);
    return new ModuleOutput(*hooks);
}
