#pragma once

#include <QObject>
#include <QString>

// Short event sounds of the system.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Plays the system sound of that name ("Glass") without waiting for it.
    // A name the system has no sound for, or a machine that cannot play
    // sounds, plays nothing.
    virtual void play(const QString& name) = 0;
};
