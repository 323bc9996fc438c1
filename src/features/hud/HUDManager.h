#pragma once

#include "models/NotchEnums.h"
#include "protocols/FeatureModule.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class AudioOutput;
class Backlight;
class NotchState;
class QTimer;

// Notices changes of the output volume and of the display brightness and
// reports each one through the overlay fields of NotchState, which the notch
// content view draws as the volume and brightness overlay; the overlay hides
// again 2 s after the last report.
//
// Volume: the sound layer's change events of the default output, whichever
// device that is at the moment; a muted output reports the level 0. Another
// device becoming the default, or the sound server (re)appearing, updates
// currentVolume without an overlay: it is no change of the volume.
// Brightness: the backlight's own change announcements where the device
// gives them, else a poll every 0.3 s; without a backlight device nothing is
// watched. A reading of the backlight that is unreadable is ignored. A
// device that appears later, goes away or takes another's place is watched
// (or no longer) as the backlight layer reports it; its level is taken
// without an overlay: it is no change of the brightness.
//
// While monitoring the manager keeps the sound layer connected; stop() lets
// go of it and of every listener and timer, so nothing reaches a stopped
// manager, and an overlay it put up goes away at once.
class HUDManager final : public QObject, public FeatureModule, public HUDInterceptor {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool isIntercepting READ isIntercepting NOTIFY isInterceptingChanged)
    Q_PROPERTY(
        double currentVolume READ currentVolume WRITE setCurrentVolume NOTIFY currentVolumeChanged)
    Q_PROPERTY(double currentBrightness READ currentBrightness WRITE setCurrentBrightness NOTIFY
                   currentBrightnessChanged)

public:
    static constexpr int brightnessPollMs = 300;
    static constexpr int defaultHideDelayMs = 2000;
    // Brightness moves of this much or less are not reported.
    static constexpr float brightnessThreshold = 0.01f;
    // What the brightness reads as when it cannot be read.
    static constexpr double unknownBrightness = 0.5;

    // Holds the state weakly: without one the manager tracks the levels but
    // shows nothing. The sound layer and the backlight may be null.
    HUDManager(NotchState* notchState, AudioOutput* audio, Backlight* backlight,
               QObject* parent = nullptr);
    ~HUDManager() override;

    QString featureID() const override { return QStringLiteral("hud"); }
    QString featureName() const override { return QStringLiteral("HUD"); }
    QString iconName() const override { return QStringLiteral("speaker.wave.2"); }
    bool isEnabled() const override { return m_isEnabled; }
    // Only gates the next start().
    void setIsEnabled(bool enabled) override;

    // When switched on and not yet monitoring: reads the volume and the
    // brightness (neither shows an overlay) and starts intercepting.
    void start() override;
    // Ends monitoring, so that a later start() works again.
    void stop() override;
    bool isMonitoring() const { return m_isMonitoring; }

    bool isIntercepting() const override { return m_isIntercepting; }
    // Installs the volume listener and the brightness watch.
    void startIntercepting() override;
    // Removes both and cancels a pending hide (hiding the overlay now).
    void stopIntercepting() override;

    double currentVolume() const { return m_currentVolume; }
    // Changes nothing but the published value.
    void setCurrentVolume(double volume);
    double currentBrightness() const { return m_currentBrightness; }
    void setCurrentBrightness(double brightness);

    // The default output's volume, 0...1; 0 when it cannot be read.
    double getSystemVolume() const;
    // Sets the default output's volume, clamped into 0...1; a value that is
    // not a number, or no default output, sets nothing.
    void setSystemVolume(double volume);
    // The brightness, 0...1; 0.5 when it cannot be read.
    double getScreenBrightness() const;

    // Whether a volume listener is installed; whether the brightness is polled.
    bool isListeningForVolume() const { return bool(m_volumeConnection); }
    bool isPollingBrightness() const { return m_brightnessTimer != nullptr; }
    bool isHidePending() const { return m_hideTimer != nullptr; }
    // Tests shorten the overlay's time on screen.
    void setHideDelayMs(int ms) { m_hideDelayMs = ms; }

public Q_SLOTS:
    // One brightness reading: reports a move of more than 0.01.
    void pollBrightness();
    // Hides the overlay (the content view fades it out).
    void hideHUD();

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void isInterceptingChanged(bool intercepting);
    void currentVolumeChanged(double volume);
    void currentBrightnessChanged(double brightness);

private:
    void startVolumeListener();
    void stopVolumeListener();
    void startBrightnessPolling();
    void stopBrightnessPolling();
    void backlightDeviceChanged();
    void volumeChanged(double volume, bool muted);
    void showHUD(HUDType type, double value);

    QPointer<NotchState> m_notchState;
    QPointer<AudioOutput> m_audio;
    QPointer<Backlight> m_backlight;
    bool m_isEnabled = true;
    bool m_isIntercepting = false;
    double m_currentVolume = 0;
    double m_currentBrightness = 0;
    QTimer* m_hideTimer = nullptr;
    QTimer* m_brightnessTimer = nullptr;
    QMetaObject::Connection m_volumeConnection;
    QMetaObject::Connection m_defaultDeviceConnection;
    QMetaObject::Connection m_availableConnection;
    QMetaObject::Connection m_brightnessConnection;
    QMetaObject::Connection m_backlightDeviceConnection;
    bool m_isMonitoring = false;
    float m_lastBrightness = -1;
    bool m_initialVolumeSet = false;
    int m_hideDelayMs = defaultHideDelayMs;
};
