/*
 * Plays sounds through a module's player that a ModuleLoader opens on first use. play() forwards
 * directly once the player exists; otherwise it stores the name and starts loading. loaded() plays
 * the stored name when the player opens.
 */
#include "platform/linux/OnDemandSoundPlayer.h"

#include "platform/linux/ModuleLoader.h"
#include "support/Log.h"

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("SoundPlayer"));
    return log;
}
} // namespace

OnDemandSoundPlayer::OnDemandSoundPlayer(QObject* parent)
    : OnDemandSoundPlayer(
          ModuleLoader::pathBesideExecutable(QString::fromLatin1(SoundModule::fileName)), parent) {}

OnDemandSoundPlayer::OnDemandSoundPlayer(const QString& modulePath, QObject* parent)
    : SoundPlayer(parent),
      m_loader(new ModuleLoader(modulePath, SoundModule::prepareEntryPoint,
                                SoundModule::openEntryPoint, SoundModule::interfaceVersion, this)) {
    connect(m_loader, &ModuleLoader::finished, this, &OnDemandSoundPlayer::loaded);
}

OnDemandSoundPlayer::~OnDemandSoundPlayer() = default;

void OnDemandSoundPlayer::loaded() {
    if (const auto open = reinterpret_cast<SoundModule::OpenFunction>(m_loader->openFunction()))
        m_player.reset(open(SoundModule::interfaceVersion));
    // Only the latest name is kept: play("a") and then play("b") before loading ends plays only
    // "b". The name is cleared even when the module is unusable.
    const QString pending = std::exchange(m_pending, QString());
    if (!m_player) {
        logger().info("No sound played: the sound module cannot be used (%{public}s)",
                      m_loader->errorString());
        return;
    }
    if (!pending.isEmpty())
        m_player->play(pending);
}

void OnDemandSoundPlayer::play(const QString& name) {
    if (m_player) {
        m_player->play(name);
        return;
    }
    // After a failed load, sounds are dropped silently and loading is not retried.
    if (m_loader->state() == ModuleLoader::State::failed)
        return;
    m_pending = name;
    m_loader->load();
}
