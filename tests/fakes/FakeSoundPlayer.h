#pragma once

#include "platform/SoundPlayer.h"

#include <QStringList>

// Records the names of the sounds it is asked to play.
class FakeSoundPlayer final : public SoundPlayer {
    Q_OBJECT
public:
    using SoundPlayer::SoundPlayer;
    void play(const QString& name) override { played.append(name); }
    QStringList played;
};
