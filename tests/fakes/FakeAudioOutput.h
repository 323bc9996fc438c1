#pragma once

#include "platform/AudioOutput.h"

#include <QList>

// An AudioOutput whose devices, default and volume a test sets. It records
// every switch and volume request; `switchAnswer` decides what becomes of a
// switch: taken (the default moves and the change is announced), refused at
// once (false), or refused by the server later (true, then a queued
// defaultDeviceChanged() with the default unchanged).
//
//   FakeAudioOutput audio;
//   audio.setDevices({{3, "speakers", "Speakers"}, {7, "usb", "Headset"}});
//   audio.setDefault(3);
class FakeAudioOutput final : public AudioOutput {
    Q_OBJECT
public:
    using AudioOutput::AudioOutput;

    void start() override { ++starts; }
    void stop() override { ++stops; }

    bool isAvailable() const override { return m_available; }
    QList<AudioOutputDevice> outputDevices() const override { return m_devices; }
    std::optional<quint32> defaultDeviceID() const override { return m_default; }
    bool setDefaultDevice(quint32 id) override;
    std::optional<double> volume() const override { return m_volume; }
    bool isMuted() const override { return m_default && m_muted; }
    bool setVolume(double volume) override;

    // Each setter announces its change as the real layer would.
    void setAvailable(bool available);
    void setDevices(const QList<AudioOutputDevice>& devices);
    void setDefault(std::optional<quint32> id);
    void setCurrentVolume(std::optional<double> volume);
    void setCurrentMuted(bool muted);

    int starts = 0;
    int stops = 0;
    QList<quint32> switchRequests;
    QList<double> volumeRequests;
    enum class SwitchAnswer { take, refuseAtOnce, refuseLater };
    SwitchAnswer switchAnswer = SwitchAnswer::take;

private:
    bool m_available = true;
    QList<AudioOutputDevice> m_devices;
    std::optional<quint32> m_default;
    std::optional<double> m_volume;
    bool m_muted = false;
};
