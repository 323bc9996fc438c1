#pragma once

#include "platform/SoundPlayer.h"
#include "support/Log.h"

#include <QSet>
#include <QThreadPool>

#include <optional>

struct ca_context;

// System sounds from the desktop's sound theme (the freedesktop theme and
// whatever theme the desktop names), played through libcanberra. Opening the
// audio device and starting a sound run on a worker thread of their own, so
// a slow or missing sound server never holds up the GUI thread; a sound that
// cannot be played is skipped.
class CanberraSoundPlayer final : public SoundPlayer {
    Q_OBJECT
public:
    explicit CanberraSoundPlayer(QObject* parent = nullptr);
    ~CanberraSoundPlayer() override;

    void play(const QString& name) override;

    // The sound-theme event that stands for a system sound name; none for a
    // name without one.
    static std::optional<QString> eventIdFor(const QString& name);

    // Waits until the sounds asked for so far have been handed to the sound
    // server (or have failed); false when that took longer than `ms`.
    bool waitForIdle(int ms);

private:
    void soundsOff(const QString& reason);

    const Log m_log{QStringLiteral("SoundPlayer")};
    QThreadPool m_worker;
    // Touched only by tasks on the worker, one at a time.
    ca_context* m_context = nullptr;
    bool m_loggedOff = false;
    QSet<QString> m_unknownLogged;
};
