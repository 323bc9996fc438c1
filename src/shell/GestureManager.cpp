/*
 * Turns wheel and touchpad events over the notch window, and clicks elsewhere, into notch state
 * changes. ScrollEvent::fromWheelEvent converts deltas to points with downward scrolls positive,
 * measures the pointer height from the bottom, and records what scroll areas under the pointer can
 * still do. handleScrollWheel groups events into runs by time gap and lets lists keep their
 * scrolls. It opens on a downward scroll, collapses on upward pulls, and hands mostly sideways
 * scrolls to handleHorizontalSwipe. Track skips, location changes and panel switches are each
 * guarded by a single-shot QTimer cooldown; the timer pointer being non-null is the running flag.
 */
#include "shell/GestureManager.h"

#include "core/PanelOrderManager.h"
#include "models/NotchState.h"
#include "platform/InputMonitor.h"
#include "support/SafeNumber.h"
#include "support/UserDefaults.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <chrono>
#include <cmath>

namespace {
// A wheel notch (120 eighths of a degree) counts as 20 points.
constexpr double kPointsPerAngleUnit = 20.0 / 120.0;

// A numeric tuning setting, kept to its slider's range.
double tuning(const UserDefaults* defaults, const QString& key, double fallback, double lower,
              double upper) {
    // A null defaults pointer passes nullopt, leaving SafeNumber::setting to choose between the
    // fallback and the range.
    return SafeNumber::setting(defaults ? defaults->numberValue(key) : std::nullopt, lower, upper,
                               fallback);
}

qint64 steadyMilliseconds() {
    using namespace std::chrono;
    // A steady clock, so run gaps are not thrown off by wall-clock changes.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Finds what the scroll areas under the pointer can do with a wheel event, as
// Qt delivers it: the innermost area that can still move in the event's
// direction takes it; areas at their end pass it on to the one around them.
void readScrollAreas(const QWheelEvent& event, const QWidget* window, ScrollEvent& scroll) {
    // childAt gives the deepest child under the pointer, so the walk below starts innermost and
    // climbs towards the window.
    const QPoint at = window->mapFromGlobal(event.globalPosition()).toPoint();
    const QWidget* widget = window->childAt(at);
    // The angle delta only chooses the direction here; pixel-only events fall back to pixelDelta,
    // and an event with neither leaves both flags false.
    QPoint angle = event.angleDelta();
    if (angle.isNull())
        angle = event.pixelDelta();
    if (angle.isNull())
        return;
    // A scroll area scrolls horizontally when the wheel turns more sideways
    // than up or down; a positive delta moves towards the start.
    const bool horizontal = std::abs(angle.x()) > std::abs(angle.y());
    // Example: angle (0, 120) is vertical and towards the start; (-120, 30) is horizontal and
    // towards the end.
    const bool towardsStart = (horizontal ? angle.x() : angle.y()) > 0;
    for (; widget && widget != window; widget = widget->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(widget);
        if (!area || !area->isEnabled())
            continue;
        const QScrollBar* bar =
            horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
        // An area with no scroll range can never move, so it neither takes the event nor counts as
        // being at its end.
        if (!bar || bar->maximum() <= bar->minimum())
            continue;
        const bool canMove =
            towardsStart ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
        // The first area that can move wins, and it clears the atListEnd that an inner area at its
        // end may have set.
        if (canMove) {
            scroll.listTakesScroll = true;
            scroll.atListEnd = false;
            return;
        }
        // The walk keeps climbing, because an outer area may still take the scroll.
        scroll.atListEnd = true;
    }
}
} // namespace

ScrollEvent ScrollEvent::fromWheelEvent(const QWheelEvent& event, const QWidget* window) {
    ScrollEvent scroll;
    // Touchpad pixels are used as points directly; wheel angles become 20 points per 120 units. Y
    // is negated, so a wheel turned towards the user (angle y -120) gives deltaY +20.
    const QPoint pixels = event.pixelDelta();
    if (!pixels.isNull()) {
        scroll.deltaX = pixels.x();
        scroll.deltaY = -pixels.y();
    } else {
        const QPoint angle = event.angleDelta();
        scroll.deltaX = angle.x() * kPointsPerAngleUnit;
        scroll.deltaY = -angle.y() * kPointsPerAngleUnit;
    }
    // Only the momentum phase is flagged; events without phase information count as direct.
    scroll.isMomentum = event.phase() == Qt::ScrollMomentum;
    if (window) {
        scroll.windowHeight = window->height();
        const QPointF inWindow = window->mapFromGlobal(event.globalPosition());
        // Flipped to measure from the bottom: a pointer at y 10 in a 300-high window gives
        // locationY 290.
        scroll.locationY = window->height() - inWindow.y();
        readScrollAreas(event, window, scroll);
    }
    return scroll;
}

GestureManager::GestureManager(NotchState* notchState, PanelOrderManager* panelOrderManager,
                               UserDefaults* defaults, InputMonitor* inputMonitor, QObject* parent)
    : QObject(parent), m_notchState(notchState), m_panelOrderManager(panelOrderManager),
      m_defaults(defaults), m_clock(steadyMilliseconds) {
    // Without a monitor, clicks in other applications never collapse the notch.
    if (inputMonitor) {
        connect(inputMonitor, &InputMonitor::clickedElsewhere, this,
                &GestureManager::handleClickElsewhere);
        inputMonitor->start();
    }
}

double GestureManager::verticalThreshold() const {
    // Default 5 points, kept within 2 to 30. A hovering notch collapses on an upward scroll past
    // this; an expanded notch needs 3.5 times as far.
    return tuning(m_defaults, QStringLiteral("scrollSensitivity"), 5, 2, 30);
}

double GestureManager::horizontalThreshold() const {
    // Default 15 points of sideways motion, within 5 to 40, before a scroll counts as a swipe.
    return tuning(m_defaults, QStringLiteral("horizontalSwipeSensitivity"), 15, 5, 40);
}

double GestureManager::cooldownSeconds() const {
    // Default 0.4 s, within 0.1 to 1.0; location changes add 0.2 s to it.
    return tuning(m_defaults, QStringLiteral("swipeCooldown"), 0.4, 0.1, 1.0);
}

void GestureManager::handleClickElsewhere() {
    if (m_notchState->isExpanded())
        m_notchState->setExpandedState(NotchExpandedState::collapsed);
}

void GestureManager::handleScrollWheel(const ScrollEvent& event) {
    // Non-finite deltas are dropped before they can touch the run state.
    if (!std::isfinite(event.deltaX) || !std::isfinite(event.deltaY))
        return;
    const qint64 now = m_clock();
    // A gap over 300 ms starts a new run. Scrolls at 1000 and 1250 ms share a run; one at 1600 ms
    // resets the list flag and the accumulated pull.
    if (now - m_lastScrollAt > scrollRunGapMs) {
        m_runScrolledList = false;
        m_runPull = 0;
    }
    m_lastScrollAt = now;
    // A list that still scrolls this way takes the scroll, and the run it is
    // part of never closes the panel, even once the list reaches its end.
    if (event.listTakesScroll) {
        // Later scrolls of this run cannot collapse the panel, even after the list reaches its
        // end.
        m_runScrolledList = true;
        m_runPull = 0;
        return;
    }

    const bool reverse =
        m_defaults && m_defaults->boolForKey(QStringLiteral("reverseScrollDirection"));
    const double dy = reverse ? -event.deltaY : event.deltaY;
    const double t = verticalThreshold();
    const double h = horizontalThreshold();

    // A swipe needs sideways motion past the threshold and 1.5 times the vertical motion. With h
    // 15, deltaX 20 and deltaY 10 is a swipe; deltaX 20 and deltaY 14 is not.
    if (std::fabs(event.deltaX) > h && std::fabs(event.deltaX) > 1.5 * std::fabs(event.deltaY)) {
        handleHorizontalSwipe(event);
        return;
    }

    const NotchExpandedState state = m_notchState->expandedState();
    // Any downward scroll over 2 points opens the notch and discards the pull gathered so far.
    if (dy > 2) {
        m_runPull = 0;
        if (state == NotchExpandedState::collapsed || state == NotchExpandedState::hovering)
            m_notchState->setExpandedState(NotchExpandedState::expanded);
        return;
    }
    // While hovering, small upward scrolls are swallowed; only those past the threshold collapse
    // the notch.
    if (dy < 0 && state == NotchExpandedState::hovering) {
        if (dy < -t)
            m_notchState->setExpandedState(NotchExpandedState::collapsed);
        return;
    }
    // A collapsed notch ignores upward scrolls; an expanded one weighs them as pulls.
    if (dy < 0 && m_notchState->isExpanded())
        pullToCollapse(event, dy, t);
}

void GestureManager::pullToCollapse(const ScrollEvent& event, double dy, double t) {
    // Momentum scrolls, and any run that has scrolled a list, never collapse the panel.
    if (event.isMomentum || m_runScrolledList)
        return;
    // With t 5, a single pull must pass 17.5 points; at a list's end the run must add up past 3 ×
    // 17.5 = 52.5.
    const double pull = 3.5 * t;
    if (event.atListEnd) {
        // Over a list at its top: a quick run of pulls, so that a list
        // scrolled home does not close the panel with it.
        m_runPull -= dy;
        if (m_runPull > listEndPullFactor * pull) {
            m_runPull = 0;
            m_notchState->setExpandedState(NotchExpandedState::collapsed);
        }
        return;
    }
    if (dy < -pull)
        m_notchState->setExpandedState(NotchExpandedState::collapsed);
}

void GestureManager::handleHorizontalSwipe(const ScrollEvent& event) {
    const NotchExpandedState state = m_notchState->expandedState();
    if (state == NotchExpandedState::hovering) {
        skipTrack(event);
        return;
    }
    if (!m_notchState->isExpanded())
        return;

    // Without a window height the limit is 150. In a 300-high window it is 230, so swipes within
    // 70 points of the top switch panels.
    const double limit = event.windowHeight ? *event.windowHeight - 70 : 150;
    if (event.locationY > limit) {
        switchToAdjacentPanel(event, event.deltaX);
        return;
    }
    // Below that strip the active panel decides what a swipe does; panels not listed ignore it.
    switch (m_notchState->activePanel()) {
    case ActivePanel::mirror:
        switchToAdjacentPanel(event, event.deltaX);
        break;
    case ActivePanel::media:
        skipTrack(event);
        break;
    case ActivePanel::weather:
        cycleLocation(event);
        break;
    default:
        break;
    }
}

void GestureManager::skipTrack(const ScrollEvent& event) {
    // Momentum events never skip, and only one skip happens per cooldown. A rightward swipe
    // (deltaX > 0) goes to the previous track.
    if (isCooldownRunning(Cooldown::track) || event.isMomentum)
        return;
    startCooldown(Cooldown::track, cooldownSeconds());
    const auto& command = event.deltaX > 0 ? m_commands.previousTrack : m_commands.nextTrack;
    if (command)
        command();
}

void GestureManager::cycleLocation(const ScrollEvent& event) {
    if (isCooldownRunning(Cooldown::weather) || event.isMomentum)
        return;
    // The location cooldown lasts 0.2 s longer than the track cooldown.
    startCooldown(Cooldown::weather, cooldownSeconds() + 0.2);
    const auto& command = event.deltaX > 0 ? m_commands.previousLocation : m_commands.nextLocation;
    if (command)
        command();
}

void GestureManager::switchToAdjacentPanel(const ScrollEvent& event, double deltaX) {
    if (isCooldownRunning(Cooldown::tab) || event.isMomentum)
        return;
    const double c = cooldownSeconds();
    startCooldown(Cooldown::tab, c);
    // A panel switch also blocks track and location swipes, so the same gesture cannot act again
    // on the newly shown panel; cooldowns already running are left as they are.
    if (!isCooldownRunning(Cooldown::track))
        startCooldown(Cooldown::track, c);
    if (!isCooldownRunning(Cooldown::weather))
        startCooldown(Cooldown::weather, c + 0.2);

    const QList<ActivePanel> panels =
        m_tabPanels ? m_tabPanels() : m_panelOrderManager->visiblePanels();
    // If the active panel is not in the list, nothing changes, though the cooldowns have already
    // started.
    const qsizetype current = panels.indexOf(m_notchState->activePanel());
    if (current < 0)
        return;
    qsizetype next;
    // A leftward swipe steps forward and wraps, so index 2 of 3 goes to 0; rightward from 0 wraps
    // to 2. The edge tells the transition which side the new panel enters from.
    if (deltaX < 0) {
        next = (current + 1) % panels.size();
        m_notchState->setPanelTransitionEdge(Edge::trailing);
    } else {
        next = (current - 1 + panels.size()) % panels.size();
        m_notchState->setPanelTransitionEdge(Edge::leading);
    }
    m_notchState->setActivePanel(panels.at(next));
}

// Returns a reference to the member pointer so callers can replace or clear it; tab falls through
// to the final return, so every enum value yields a timer slot.
QTimer*& GestureManager::timerFor(Cooldown kind) {
    switch (kind) {
    case Cooldown::track:
        return m_swipeDebounceTimer;
    case Cooldown::weather:
        return m_weatherSwipeDebounceTimer;
    case Cooldown::tab:
        break;
    }
    return m_tabSwipeDebounceTimer;
}

const QTimer* GestureManager::timerFor(Cooldown kind) const {
    // The const overload reuses the mutable one and only reads the pointer.
    return const_cast<GestureManager*>(this)->timerFor(kind);
}

bool GestureManager::isCooldownRunning(Cooldown kind) const {
    // A cooldown runs exactly while its timer pointer is set.
    return timerFor(kind) != nullptr;
}

void GestureManager::startCooldown(Cooldown kind, double seconds) {
    QTimer*& timer = timerFor(kind);
    // Starting again replaces any running timer, so the full cooldown begins anew.
    delete timer;
    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, kind] { endCooldown(kind); });
    // Converted to milliseconds, with 400 passed to SafeNumber::roundToInt as its fallback.
    timer->start(SafeNumber::roundToInt(seconds * 1000, 400));
}

void GestureManager::endCooldown(Cooldown kind) {
    QTimer*& timer = timerFor(kind);
    if (!timer)
        return;
    // deleteLater, because this runs from the timer's own timeout signal.
    timer->deleteLater();
    timer = nullptr;
}
