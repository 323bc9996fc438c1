/*
 * Provides the audio output layer through a module loaded on demand. start() asks ModuleLoader for
 * the module, and loaded() opens its output with hooks that re-emit the module's changes as this
 * object's signals. Until an output is open, every query answers empty or false and every setter
 * fails.
 */
#include "platform/linux/OnDemandAudioOutput.h"

#include "platform/linux/ModuleLoader.h"
#include "support/Log.h"

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("AudioOutput"));
    return log;
}
} // namespace

OnDemandAudioOutput::OnDemandAudioOutput(QObject* parent)
    : OnDemandAudioOutput(
          ModuleLoader::pathBesideExecutable(QString::fromLatin1(AudioModule::fileName)), parent) {}

OnDemandAudioOutput::OnDemandAudioOutput(const QString& modulePath, QObject* parent)
    : AudioOutput(parent),
      m_loader(new ModuleLoader(modulePath, AudioModule::prepareEntryPoint,
                                AudioModule::openEntryPoint, AudioModule::interfaceVersion, this)) {
    connect(m_loader, &ModuleLoader::finished, this, &OnDemandAudioOutput::loaded);
}

OnDemandAudioOutput::~OnDemandAudioOutput() {
    // The output goes before the hooks' target.
    m_output.reset();
}

void OnDemandAudioOutput::loaded() {
    // A failed load yields no open function, which leaves m_output empty and is logged below.
    if (const auto open = reinterpret_cast<AudioModule::OpenFunction>(m_loader->openFunction())) {
        AudioModule::Hooks hooks;
        hooks.availableChanged = [this](bool available) { Q_EMIT availableChanged(available); };
        hooks.outputDevicesChanged = [this] { Q_EMIT outputDevicesChanged(); };
        hooks.defaultDeviceChanged = [this] { Q_EMIT defaultDeviceChanged(); };
        hooks.volumeChanged = [this](double volume, bool muted) {
            Q_EMIT volumeChanged(volume, muted);
        };
        hooks.log = ModuleLoader::programLog();
        m_output.reset(open(AudioModule::interfaceVersion, &hooks));
    }
    if (!m_output) {
        logger().error("No audio outputs: the audio module cannot be used (%{public}s)",
                       m_loader->errorString());
        return;
    }
    // A stop() before the load finished clears m_started, so the freshly opened output is left
    // stopped.
    if (m_started)
        m_output->start();
}

void OnDemandAudioOutput::start() {
    m_started = true;
    // Before the module is open, start() only records the wish and asks for the load; loaded()
    // then starts the output.
    if (m_output)
        m_output->start();
    else
        m_loader->load();
}

void OnDemandAudioOutput::stop() {
    m_started = false;
    if (m_output)
        m_output->stop();
}

bool OnDemandAudioOutput::isAvailable() const {
    // False while the module is not open, whatever the sound server's state.
    return m_output && m_output->isAvailable();
}

QList<AudioOutputDevice> OnDemandAudioOutput::outputDevices() const {
    return m_output ? m_output->outputDevices() : QList<AudioOutputDevice>();
}

std::optional<quint32> OnDemandAudioOutput::defaultDeviceID() const {
    return m_output ? m_output->defaultDeviceID() : std::nullopt;
}

bool OnDemandAudioOutput::setDefaultDevice(quint32 id) {
    return m_output && m_output->setDefaultDevice(id);
}

std::optional<double> OnDemandAudioOutput::volume() const {
    return m_output ? m_output->volume() : std::nullopt;
}

bool OnDemandAudioOutput::isMuted() const {
    return m_output && m_output->isMuted();
}

bool OnDemandAudioOutput::setVolume(double volume) {
    return m_output && m_output->setVolume(volume);
}
