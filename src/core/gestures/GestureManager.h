#pragma once

#include "models/NotchEnums.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class InputMonitor;
class NotchState;
class PanelOrderManager;
class QWheelEvent;
class QWidget;
class UserDefaults;

// One scroll event over the notch panel, in points. deltaY > 0 is a scroll
// down (pulling the panel open); deltaX > 0 is a swipe to the right.
struct ScrollEvent {
    double deltaX = 0;
    double deltaY = 0;
    bool isMomentum = false;
    // Height of the window the event happened in; none without a window.
    std::optional<double> windowHeight;
    // Pointer position in that window, measured up from its bottom edge.
    double locationY = 0;

    // Wheel notches and touchpad pixels in the points the thresholds expect:
    // one wheel notch is 20 points.
    static ScrollEvent fromWheelEvent(const QWheelEvent& event, const QWidget* window);
};

// Turns scrolls over the notch panel and clicks in other applications into
// changes of the notch state, track skips, city changes and panel switches.
class GestureManager final : public QObject {
    Q_OBJECT
public:
    // What horizontal swipes command; each is optional until the feature exists.
    struct Commands {
        std::function<void()> previousTrack;
        std::function<void()> nextTrack;
        std::function<void()> previousLocation;
        std::function<void()> nextLocation;
    };
    enum class Cooldown { track, weather, tab };

    GestureManager(NotchState* notchState, PanelOrderManager* panelOrderManager,
                   UserDefaults* defaults, InputMonitor* inputMonitor, QObject* parent = nullptr);

    void setCommands(Commands commands) { m_commands = std::move(commands); }

    void handleScrollWheel(const ScrollEvent& event);
    void handleClickElsewhere();

    bool isCooldownRunning(Cooldown kind) const;
    // Ends a running cooldown, as its timer does when it fires.
    void endCooldown(Cooldown kind);

    // Thresholds as read from the settings for the next event.
    double verticalThreshold() const;
    double horizontalThreshold() const;
    double cooldownSeconds() const;

private:
    void handleHorizontalSwipe(const ScrollEvent& event);
    void skipTrack(const ScrollEvent& event);
    void cycleLocation(const ScrollEvent& event);
    void switchToAdjacentPanel(const ScrollEvent& event, double deltaX);
    void startCooldown(Cooldown kind, double seconds);
    QTimer*& timerFor(Cooldown kind);
    const QTimer* timerFor(Cooldown kind) const;

    NotchState* m_notchState;
    PanelOrderManager* m_panelOrderManager;
    UserDefaults* m_defaults;
    Commands m_commands;
    QTimer* m_swipeDebounceTimer = nullptr;
    QTimer* m_weatherSwipeDebounceTimer = nullptr;
    QTimer* m_tabSwipeDebounceTimer = nullptr;
};
