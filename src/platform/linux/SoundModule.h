#pragma once

#include <QString>

// What the program and the module "tarvelo-sounds" share. The module holds
// the sound layer over libcanberra (CanberraSoundPlayer), which brings in the
// sound library and its decoders: kept in a module, none of it is loaded
// before the first sound is played (OnDemandSoundPlayer decides).
namespace SoundModule {

// Raised whenever what crosses between the two changes.
inline constexpr int interfaceVersion = 1;
// The module's file, without the suffix QLibrary adds.
inline constexpr char fileName[] = "tarvelo-sounds";
// `PrepareFunction` and `OpenFunction`, exported by the module with C linkage.
inline constexpr char prepareEntryPoint[] = "tarvelo_sounds_prepare";
inline constexpr char openEntryPoint[] = "tarvelo_sounds_open";

// The sound player, used on the GUI thread; play() does what SoundPlayer's
// does.
class Player {
public:
    virtual ~Player() = default;
    virtual void play(const QString& name) = 0;
};

// Runs on a worker thread. False when `version` is not the module's.
using PrepareFunction = bool (*)(int version);
// Opens the player on the GUI thread, after PrepareFunction. nullptr when
// `version` is not the module's.
using OpenFunction = Player* (*)(int version);

} // namespace SoundModule
