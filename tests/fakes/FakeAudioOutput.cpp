/*
 * Implements the fake's request handling and its setters. Each switch request is recorded before
 * it is checked. Each setter stores its value and raises the matching signal only when the value
 * actually changes.
 */
#include "fakes/FakeAudioOutput.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

bool FakeAudioOutput::setDefaultDevice(quint32 id) {
    // The request is recorded first, so a refused or unknown one still shows in switchRequests.
    switchRequests.append(id);
    const bool known = std::any_of(m_devices.cbegin(), m_devices.cend(),
                                   [id](const AudioOutputDevice& d) { return d.id == id; });
    if (!m_available || !known || switchAnswer == SwitchAnswer::refuseAtOnce)
        return false;
    if (switchAnswer == SwitchAnswer::refuseLater) {
        // refuseLater reports success but only queues defaultDeviceChanged(), leaving the default
        // as it was. The announcement therefore arrives after the caller has returned.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT defaultDeviceChanged(); }, Qt::QueuedConnection);
        return true;
    }
    setDefault(id);
    return true;
}

bool FakeAudioOutput::setVolume(double volume) {
    if (!m_available || !m_default || std::isnan(volume))
        return false;
    // Only the request is recorded, clamped to [0, 1]; the reported volume does not change.
    volumeRequests.append(std::clamp(volume, 0.0, 1.0));
    return true;
}

void FakeAudioOutput::setAvailable(bool available) {
    if (available == m_available)
        return;
    m_available = available;
    Q_EMIT availableChanged(available);
}

void FakeAudioOutput::setDevices(const QList<AudioOutputDevice>& devices) {
    if (devices == m_devices)
        return;
    m_devices = devices;
    Q_EMIT outputDevicesChanged();
}

void FakeAudioOutput::setDefault(std::optional<quint32> id) {
    if (id == m_default)
        return;
    m_default = id;
    Q_EMIT defaultDeviceChanged();
}

void FakeAudioOutput::setCurrentVolume(std::optional<double> volume) {
    if (volume == m_volume)
        return;
    m_volume = volume;
    // A change to no volume is made silently, since volumeChanged() has no value to carry.
    if (volume)
        Q_EMIT volumeChanged(*volume, isMuted());
}

void FakeAudioOutput::setCurrentMuted(bool muted) {
    if (muted == m_muted)
        return;
    m_muted = muted;
    // A mute change is announced only while a volume is known. isMuted() stays false while there
    // is no default device.
    if (m_volume)
        Q_EMIT volumeChanged(*m_volume, isMuted());
}
