#pragma once

#include "platform/SoundPlayer.h"
#include "platform/linux/SoundModule.h"

#include <QString>

#include <memory>

class ModuleLoader;

// System sounds through the module "tarvelo-sounds" (see SoundModule.h),
// loaded on a worker thread with the first sound. A sound asked for before
// the module is there is played once it is (of several, the latest); without
// the module nothing is played.
class OnDemandSoundPlayer final : public SoundPlayer {
    Q_OBJECT
public:
    // The module beside the executable.
    explicit OnDemandSoundPlayer(QObject* parent = nullptr);
    explicit OnDemandSoundPlayer(const QString& modulePath, QObject* parent = nullptr);
    ~OnDemandSoundPlayer() override;

    // Whether the module's player is open.
    bool isLoaded() const { return m_player != nullptr; }

    void play(const QString& name) override;

private:
    void loaded();

    ModuleLoader* m_loader;
    std::unique_ptr<SoundModule::Player> m_player;
    QString m_pending;
};
