// The entry points of the module "tarvelo-sounds" (see SoundModule.h).
#include "platform/linux/SoundModule.h"
#include "platform/linux/sounds/CanberraSoundPlayer.h"

namespace {

class ModulePlayer final : public SoundModule::Player {
public:
    void play(const QString& name) override { m_player.play(name); }

private:
    CanberraSoundPlayer m_player;
};

} // namespace

extern "C" Q_DECL_EXPORT bool tarvelo_sounds_prepare(int version) {
    // The sound library opens the sound server on its own worker, with the
    // first sound.
    return version == SoundModule::interfaceVersion;
}

extern "C" Q_DECL_EXPORT SoundModule::Player* tarvelo_sounds_open(int version) {
    if (version != SoundModule::interfaceVersion)
        return nullptr;
    return new ModulePlayer;
}
