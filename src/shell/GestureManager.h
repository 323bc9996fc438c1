#pragma once

#include "models/NotchEnums.h"

#include <QList>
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
    // A list, grid or other scroll area under the pointer still moves with
    // this scroll, so the scroll is the list's.
    bool listTakesScroll = false;
    // A scroll area under the pointer scrolls along this scroll's axis but
    // is already at its end in this direction.
    bool atListEnd = false;

    // Wheel notches and touchpad pixels in the points the thresholds expect
    // (one wheel notch is 20 points), and what the scroll areas under the
    // pointer, before they see the event, can still do with it.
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
    // The panels a panel swipe steps through, in order: those the tab bar
    // offers. Without it, the visible panels of the panel order.
    void setTabPanels(std::function<QList<ActivePanel>()> tabPanels) {
        m_tabPanels = std::move(tabPanels);
    }
    // Milliseconds on a steady clock (tests replace it).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // Scrolls that follow each other within this gap form one run.
    static constexpr qint64 scrollRunGapMs = 300;
    // At a list's end the panel closes on a run that pulls this many times
    // as far as one scroll elsewhere must.
    static constexpr double listEndPullFactor = 3;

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
    void pullToCollapse(const ScrollEvent& event, double dy, double t);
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
    std::function<QList<ActivePanel>()> m_tabPanels;
    std::function<qint64()> m_clock;
    // The current run of scrolls: when its last scroll came, whether it
    // scrolled a list, and how far it has pulled up at a list's end.
    qint64 m_lastScrollAt = 0;
    bool m_runScrolledList = false;
    double m_runPull = 0;
    QTimer* m_swipeDebounceTimer = nullptr;
    QTimer* m_weatherSwipeDebounceTimer = nullptr;
    QTimer* m_tabSwipeDebounceTimer = nullptr;
};
