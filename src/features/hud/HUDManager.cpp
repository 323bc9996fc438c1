/*
 * Tracks the output volume and the display brightness and shows each change through NotchState's
 * overlay fields. start() reads both levels silently, then startIntercepting() connects to
 * AudioOutput's change signals and to the backlight, either through its announcements or through a
 * 300 ms timer. Volume events pass through volumeChanged and brightness readings through
 * pollBrightness; both end in showHUD, which writes the overlay fields and arms a single-shot
 * timer that calls hideHUD. stopIntercepting() undoes every connection and timer and hides an
 * overlay still on screen.
 */
#include "features/hud/HUDManager.h"

#include "models/NotchState.h"
#include "platform/AudioOutput.h"
#include "platform/Backlight.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

HUDManager::HUDManager(NotchState* notchState, AudioOutput* audio, Backlight* backlight,
                       QObject* parent)
    : QObject(parent), m_notchState(notchState), m_audio(audio), m_backlight(backlight) {}

HUDManager::~HUDManager() {
    stopVolumeListener();
    stopBrightnessPolling();
    delete m_hideTimer;
}

void HUDManager::setIsEnabled(bool enabled) {
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

void HUDManager::setCurrentVolume(double volume) {
    // A non-finite value, or the current one, is dropped, so the signal fires only for a real new
    // value.
    if (!std::isfinite(volume) || volume == m_currentVolume)
        return;
    m_currentVolume = volume;
    Q_EMIT currentVolumeChanged(volume);
}

void HUDManager::setCurrentBrightness(double brightness) {
    if (!std::isfinite(brightness) || brightness == m_currentBrightness)
        return;
    m_currentBrightness = brightness;
    Q_EMIT currentBrightnessChanged(brightness);
}

void HUDManager::start() {
    if (!m_isEnabled || m_isMonitoring)
        return;
    m_isMonitoring = true;
    setCurrentVolume(getSystemVolume());
    setCurrentBrightness(getScreenBrightness());
    // Baseline for pollBrightness, so the first poll reports only a move away from the level read
    // here. With no readable brightness, both start at 0.5.
    m_lastBrightness = static_cast<float>(m_currentBrightness);
    // Set so the first volume event after start() shows an overlay. While the flag is still false,
    // as when startIntercepting() is called without start(), that first event only records the
    // level.
    m_initialVolumeSet = true;
    startIntercepting();
}

void HUDManager::stop() {
    m_isMonitoring = false;
    stopIntercepting();
}

void HUDManager::startIntercepting() {
    if (m_isIntercepting)
        return;
    m_isIntercepting = true;
    Q_EMIT isInterceptingChanged(true);
    startVolumeListener();
    if (m_backlight)
        m_backlightDeviceConnection = connect(m_backlight, &Backlight::deviceChanged, this,
                                              &HUDManager::backlightDeviceChanged);
    startBrightnessPolling();
}

void HUDManager::stopIntercepting() {
    // Captured first, so the signal fires only on a real change while the teardown below runs
    // every time.
    const bool wasIntercepting = m_isIntercepting;
    m_isIntercepting = false;
    stopVolumeListener();
    disconnect(m_backlightDeviceConnection);
    m_backlightDeviceConnection = {};
    stopBrightnessPolling();
    if (m_hideTimer) {
        // An overlay on show would otherwise stay up for good.
        delete m_hideTimer;
        m_hideTimer = nullptr;
        if (m_notchState)
            m_notchState->setIsHUDVisible(false);
    }
    if (wasIntercepting)
        Q_EMIT isInterceptingChanged(false);
}

double HUDManager::getSystemVolume() const {
    if (!m_audio)
        return 0;
    const double volume = m_audio->volume().value_or(0);
    return std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0;
}

void HUDManager::setSystemVolume(double volume) {
    // Only NaN is refused; an infinite value is clamped to 0 or 1.
    if (!m_audio || std::isnan(volume))
        return;
    m_audio->setVolume(std::clamp(volume, 0.0, 1.0));
}

double HUDManager::getScreenBrightness() const {
    if (!m_backlight)
        return unknownBrightness;
    const auto brightness = m_backlight->brightness();
    return brightness && std::isfinite(*brightness) ? *brightness : unknownBrightness;
}

void HUDManager::startVolumeListener() {
    if (!m_audio)
        return;
    // Clears earlier connections first, so a second call neither doubles the signals nor starts
    // the sound layer twice without a stop.
    stopVolumeListener();
    // The layer follows the default output: its events are always the
    // default device's, whichever device that is now.
    m_volumeConnection =
        connect(m_audio, &AudioOutput::volumeChanged, this, &HUDManager::volumeChanged);
    // These go through setCurrentVolume rather than volumeChanged, so they update the level
    // without an overlay.
    const auto reread = [this] { setCurrentVolume(getSystemVolume()); };
    m_defaultDeviceConnection = connect(m_audio, &AudioOutput::defaultDeviceChanged, this, reread);
    m_availableConnection = connect(m_audio, &AudioOutput::availableChanged, this, reread);
    m_audio->start();
}

void HUDManager::stopVolumeListener() {
    // Read before disconnecting: AudioOutput::stop() is sent only when this manager had started
    // it.
    const bool installed = bool(m_volumeConnection);
    disconnect(m_volumeConnection);
    disconnect(m_defaultDeviceConnection);
    disconnect(m_availableConnection);
    m_volumeConnection = {};
    m_defaultDeviceConnection = {};
    m_availableConnection = {};
    if (installed && m_audio)
        m_audio->stop();
}

void HUDManager::volumeChanged(double volume, bool muted) {
    if (!std::isfinite(volume))
        return;
    volume = std::clamp(volume, 0.0, 1.0);
    setCurrentVolume(volume);
    if (!m_initialVolumeSet) {
        m_initialVolumeSet = true;
        return;
    }
    showHUD(HUDType::volume, muted ? 0.0 : volume);
}

void HUDManager::startBrightnessPolling() {
    stopBrightnessPolling();
    // No device: nothing to watch, and nothing would ever be reported.
    if (!m_backlight || !m_backlight->hasDevice())
        return;
    // Both modes end in pollBrightness, so announced changes pass the same threshold as polled
    // ones.
    if (m_backlight->announcesChanges()) {
        m_brightnessConnection =
            connect(m_backlight, &Backlight::brightnessChanged, this, &HUDManager::pollBrightness);
        m_backlight->startWatching();
        return;
    }
    m_brightnessTimer = new QTimer(this);
    m_brightnessTimer->setInterval(brightnessPollMs);
    connect(m_brightnessTimer, &QTimer::timeout, this, &HUDManager::pollBrightness);
    m_brightnessTimer->start();
}

void HUDManager::stopBrightnessPolling() {
    delete m_brightnessTimer;
    m_brightnessTimer = nullptr;
    if (m_brightnessConnection) {
        disconnect(m_brightnessConnection);
        m_brightnessConnection = {};
        if (m_backlight)
            m_backlight->stopWatching();
    }
}

void HUDManager::backlightDeviceChanged() {
    if (!m_backlight)
        return;
    const auto reading = m_backlight->brightness();
    if (reading && std::isfinite(*reading)) {
        const double brightness = std::clamp(*reading, 0.0, 1.0);
        setCurrentBrightness(brightness);
        // The new device's level becomes the baseline, so the next poll does not report the
        // switch; an unreadable reading keeps the old values. Polling then restarts in the mode
        // the new device needs, or not at all.
        m_lastBrightness = static_cast<float>(brightness);
    }
    startBrightnessPolling();
}

void HUDManager::pollBrightness() {
    if (!m_backlight)
        return;
    const auto reading = m_backlight->brightness();
    if (!reading || !std::isfinite(*reading))
        return;
    const double brightness = std::clamp(*reading, 0.0, 1.0);
    const float level = static_cast<float>(brightness);
    // Starting from a baseline of 0.50, a reading of 0.505 is ignored and the baseline stays put,
    // so a later 0.515 (0.015 away) is reported. The baseline of -1 before start() makes any first
    // reading count.
    if (!(std::abs(level - m_lastBrightness) > brightnessThreshold))
        return;
    setCurrentBrightness(brightness);
    m_lastBrightness = level;
    showHUD(HUDType::brightness, brightness);
}

void HUDManager::showHUD(HUDType type, double value) {
    if (!m_notchState)
        return;
    m_notchState->setHudType(type);
    m_notchState->setHudValue(value);
    m_notchState->setIsHUDVisible(true);
    // Replacing the timer on every report restarts the delay, so the overlay hides m_hideDelayMs
    // after the last report.
    delete m_hideTimer;
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(m_hideDelayMs);
    connect(m_hideTimer, &QTimer::timeout, this, &HUDManager::hideHUD);
    m_hideTimer->start();
}

void HUDManager::hideHUD() {
    if (m_hideTimer) {
        // Uses deleteLater, because this usually runs from the timer's own timeout, and deleting
        // it directly would destroy it in the middle of its signal.
        m_hideTimer->deleteLater();
        m_hideTimer = nullptr;
    }
    if (m_notchState)
        m_notchState->setIsHUDVisible(false);
}
