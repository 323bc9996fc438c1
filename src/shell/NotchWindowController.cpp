/*
 * Builds the notch panel and drives its size from NotchState. The constructor detects the notch
 * and places the panel on it. It wraps the content in a drop container, wires the panel's pointer
 * and scroll signals, and gives the gesture manager its media and weather commands. State changes,
 * hover-bar width changes and screen changes all end in updateWindowFrame, which grows the panel
 * at once and delays shrinking behind a generation counter. Pointer entry and exit drive two
 * single-shot timers: one opens the hover bar after the hover delay and one collapses it after the
 * debounce. Entering cancels a pending collapse, and leaving cancels both.
 */
#include "shell/NotchWindowController.h"

#include "core/AppConstants.h"
#include "core/HoverLayoutManager.h"
#include "core/NotchAnimator.h"
#include "core/NotchDetector.h"
#include "features/media/MediaManager.h"
#include "features/weather/WeatherManager.h"
#include "models/NotchState.h"
#include "platform/ScreenProvider.h"
#include "shell/GestureManager.h"
#include "shell/HoverWidgetVisibility.h"
#include "shell/NotchDragHandlers.h"
#include "shell/NotchDropContainerView.h"
#include "shell/NotchPanel.h"
#include "support/Log.h"
#include "support/SafeNumber.h"
#include "support/UserDefaults.h"

#include <QCursor>
#include <QVBoxLayout>

namespace {
const Log& logger() {
    // A function-local static, created on first use and shared by every call.
    static const Log log(QStringLiteral("NotchWindowController"));
    return log;
}
} // namespace

NotchWindowController::NotchWindowController(const Managers& managers, ScreenProvider* screens,
                                             InputMonitor* inputMonitor,
                                             ContentFactory contentFactory, QObject* parent)
    : QObject(parent), m_managers(managers), m_screens(screens),
      m_cursorLocator([] { return QCursor::pos(); }) {
    // Cached here and refreshed only by screensChanged; updateWindowFrame sizes the panel from
    // this cache rather than from NotchState.
    m_cachedScreenInfo = NotchDetector::detectNotch(*m_screens, *m_managers.defaults);
    const QSizeF size = m_cachedScreenInfo.notchSize;
    const QPointF position = m_cachedScreenInfo.notchPosition;
    logger().info("Creating panel: initialSize=%fx%f, position=(%f, %f)", size.width(),
                  size.height(), position.x(), position.y());

    m_window = std::make_unique<NotchPanel>(m_screens);
    // The panel starts at the notch's own size and position, before any state has been applied.
    m_window->setCoreFrame(QRectF(position, size));
    setupContentView(contentFactory);

    connect(m_window.get(), &NotchPanel::pointerEntered, this,
            &NotchWindowController::mouseEntered);
    connect(m_window.get(), &NotchPanel::pointerExited, this, &NotchWindowController::mouseExited);

    // Owned through its QObject parent, like the drag handlers and timers; only the panel is held
    // by unique_ptr, since it is a top-level widget created with no parent.
    m_gestureManager = new GestureManager(m_managers.notchState, m_managers.panelOrderManager,
                                          m_managers.defaults, inputMonitor, this);
    GestureManager::Commands commands;
    // Commands are filled only for managers that exist; a missing manager leaves its two commands
    // empty.
    if (MediaManager* media = m_managers.mediaManager) {
        commands.previousTrack = [media] { media->previousTrack(); };
        commands.nextTrack = [media] { media->nextTrack(); };
    }
    if (WeatherManager* weather = m_managers.weatherManager) {
        commands.previousLocation = [weather] { weather->cycleToPreviousLocation(); };
        commands.nextLocation = [weather] { weather->cycleToNextLocation(); };
    }
    m_gestureManager->setCommands(commands);
    // The panel emits this from its window-handle filter, ahead of the views; the wheel event is
    // converted relative to the panel before the gesture manager sees it.
    connect(m_window.get(), &NotchPanel::scrolled, this, [this](QWheelEvent* event) {
        m_gestureManager->handleScrollWheel(ScrollEvent::fromWheelEvent(*event, m_window.get()));
    });

    observeStateChanges();
    observeScreenChanges();
    logger().info("NotchWindowController initialized successfully");
}

// Defaulted here, where NotchPanel is a complete type, as unique_ptr needs in order to destroy it.
NotchWindowController::~NotchWindowController() = default;

NotchPanel* NotchWindowController::window() const {
    return m_window.get();
}

void NotchWindowController::showWindow() {
    m_window->show();
}

void NotchWindowController::setupContentView(const ContentFactory& factory) {
    if (!factory)
        return;
    // Created on the panel itself, so the drop container fills the whole panel.
    auto* layout = new QVBoxLayout(m_window.get());
    // The panel takes exactly the size of each state, whatever its content asks for.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Files dragged onto the panel open it on the shelf and are kept there.
    auto* container = new NotchDropContainerView(m_window->rect(), m_window.get());
    layout->addWidget(container);
    // A factory that returns null leaves the container empty.
    if (QWidget* content = factory(m_managers, m_window.get()))
        container->setContentView(content);
    // Without a file shelf no handlers are installed, so the container still accepts file drags
    // while they hover but refuses every drop.
    if (m_managers.fileShelfManager) {
        m_dragHandlers =
            new NotchDragHandlers(m_managers.notchState, m_managers.fileShelfManager, this);
        m_dragHandlers->install(container);
    }
}

void NotchWindowController::observeStateChanges() {
    NotchState* state = m_managers.notchState;
    // Every expanded-state change resizes the panel, and the new state is passed straight through.
    connect(state, &NotchState::expandedStateChanged, this,
            &NotchWindowController::updateWindowFrame);
    // The hover bar's width follows the widgets that have something to show
    // and the stored layout; the window follows it while hovering.
    HoverWidgetVisibility::observe(m_managers, this, [this] { hoverWidthChanged(); });
    connect(m_managers.hoverLayoutManager, &HoverLayoutManager::placementsChanged, this,
            &NotchWindowController::hoverWidthChanged);
    connect(m_managers.hoverLayoutManager, &HoverLayoutManager::widgetWidthsChanged, this,
            &NotchWindowController::hoverWidthChanged);
}

void NotchWindowController::hoverWidthChanged() {
    // Width changes while collapsed or expanded are ignored here; the next state change picks up
    // the current width, since updateWindowFrame recomputes it each time.
    if (m_managers.notchState->expandedState() == NotchExpandedState::hovering)
        updateWindowFrame(NotchExpandedState::hovering);
}

void NotchWindowController::updateKeyWindow() {
    if (m_managers.notchState->isExpanded())
        m_window->makeKey();
    else if (m_window->isKey())
        m_window->resignKey();
}

void NotchWindowController::observeScreenChanges() {
    // Queued: the handling runs after the screen change has settled.
    connect(m_screens, &ScreenProvider::screensChanged, this,
            &NotchWindowController::screensChanged, Qt::QueuedConnection);
}

void NotchWindowController::screensChanged() {
    m_cachedScreenInfo = NotchDetector::detectNotch(*m_screens, *m_managers.defaults);
    // With no screen found, the state keeps its old notch values, and updateWindowFrame below logs
    // an error and leaves the frame as it is.
    if (m_cachedScreenInfo.screen) {
        NotchState* state = m_managers.notchState;
        state->setNotchSize(m_cachedScreenInfo.notchSize);
        state->setNotchPosition(m_cachedScreenInfo.notchPosition);
        state->setHasNotch(m_cachedScreenInfo.hasNotch);
        state->setCurrentScreen(m_cachedScreenInfo.screen);
    }
    // The current state is applied again, so the panel is recentred on the new screen at its
    // present size.
    updateWindowFrame(m_managers.notchState->expandedState());
}

QSet<QString> NotchWindowController::visibleWidgetIDs() const {
    return HoverWidgetVisibility::visibleWidgetIDs(m_managers);
}

double NotchWindowController::shrinkDelaySeconds() const {
    // Any stored value other than "slow" or "fast", or none at all, gives the middle delay of 0.32
    // seconds.
    const QString speed = m_managers.defaults->stringForKey(QStringLiteral("animationSpeed"));
    if (speed == QLatin1String("slow"))
        return 0.45;
    if (speed == QLatin1String("fast"))
        return 0.18;
    return 0.32;
}

// Both kept to the ranges of the General page's sliders.
double NotchWindowController::collapseDelaySeconds() const {
    return SafeNumber::setting(
        m_managers.defaults->numberValue(QStringLiteral("collapseDebounceInterval")), 0.05, 0.5,
        0.15);
}

double NotchWindowController::hoverDelaySeconds() const {
    // Nothing stored opens at once.
    return SafeNumber::setting(
        m_managers.defaults->numberValue(QStringLiteral("hoverActivationDelay")), 0, 0.5, 0);
}

void NotchWindowController::updateWindowFrame(NotchExpandedState state) {
    if (!m_window) {
        logger().error("updateWindowFrame: window is nil — cannot update frame");
        return;
    }
    if (!m_cachedScreenInfo.screen) {
        logger().error("updateWindowFrame: cachedScreenInfo.screen is nil — cannot update frame");
        return;
    }
    const QSizeF notchSize = m_cachedScreenInfo.notchSize;
    // A zero or negative detected width falls back to the default only for the hover bar's layout;
    // sizeForState still gets the raw notchSize.
    const double notchWidth =
        notchSize.width() > 0 ? notchSize.width() : AppConstants::Notch::defaultWidth;
    // Only the wing of the hover bar layout is used; it depends on the screen's width and on the
    // widgets visible right now.
    const double wing = m_managers.hoverLayoutManager
                            ->hoverBarLayout(notchWidth, m_cachedScreenInfo.screen->frame.width(),
                                             visibleWidgetIDs())
                            .wing;
    const QSizeF size = NotchAnimator::sizeForState(state, notchSize, wing);

    // Centred on the screen, hanging from its top edge.
    const QRectF screenFrame = m_cachedScreenInfo.screen->frame;
    // Core coordinates count from the bottom-left, so the screen's top edge is y plus height.
    // Example: a screen at (0, 0) of 1920x1080 and a size of 200x32 give x 960 - 100 = 860 and y
    // 1080 - 32 - topOffset.
    const auto hanging = [&screenFrame](const QSizeF& s) {
        return QRectF(screenFrame.center().x() - s.width() / 2,
                      screenFrame.y() + screenFrame.height() - s.height() -
                          AppConstants::Notch::topOffset,
                      s.width(), s.height());
    };
    const QRectF frame = hanging(size);

    const QRectF current = m_window->coreFrame();
    // The one-unit tolerance keeps rounding differences between fractional core sizes and the
    // integer window geometry from counting as a shrink.
    const bool narrower = size.width() < current.width() - 1;
    const bool shorter = size.height() < current.height() - 1;
    // Bumped on every call, growth included, so a shrink queued earlier finds a mismatch and
    // leaves the frame alone.
    const quint64 generation = ++m_frameGeneration;
    if (narrower || shorter) {
        m_isAnimatingCollapse = true;
        // The outline moves from the old size to the new one inside the
        // window: it grows at once where the new size is larger (a wide
        // hover bar opening into the taller, narrower panel) and keeps what
        // it has where it is smaller, until the views have had their time.
        const QSizeF held(narrower ? current.width() : size.width(),
                          shorter ? current.height() : size.height());
        // A shrink in both directions holds the current size, so the window is left untouched
        // until the timer fires.
        if (held != current.size())
            m_window->setCoreFrame(hanging(held));
        // For example, 0.32 seconds becomes a 320 ms delay, which matches the default speed.
        const int delay = SafeNumber::roundToInt(shrinkDelaySeconds() * 1000, 320);
        // With this controller as the timer's context, the lambda does not run once the controller
        // is destroyed.
        QTimer::singleShot(delay, this, [this, state, frame, generation] {
            // A newer frame (a newer state, or a new hover width) wins.
            if (generation == m_frameGeneration) {
                // Also checked against the live state, so the shrink applies only while the state
                // it was computed for is still current.
                if (m_managers.notchState->expandedState() == state)
                    m_window->setCoreFrame(frame);
                m_isAnimatingCollapse = false;
            }
            // Emitted on every firing, whether the shrink was applied or superseded.
            Q_EMIT pendingShrinkFinished();
        });
    } else {
        // A growth or unchanged size applies at once and ends any collapse animation, which lets
        // mouseEntered open the hover bar again.
        m_isAnimatingCollapse = false;
        m_window->setCoreFrame(frame);
    }

    // Keyboard focus follows the state at once, even while a shrink is still pending.
    updateKeyWindow();
}

void NotchWindowController::mouseEntered() {
    // Re-entering cancels a pending hover collapse; deleting a null pointer does nothing.
    delete m_collapseDebounceTimer;
    m_collapseDebounceTimer = nullptr;
    NotchState* state = m_managers.notchState;
    // The hover bar does not open while a shrink is pending, or when the panel is already hovering
    // or expanded.
    if (m_isAnimatingCollapse || state->expandedState() != NotchExpandedState::collapsed)
        return;
    // The hover delay is read at every entry, so a change on the General
    // page counts from the next one.
    const double delay = hoverDelaySeconds();
    if (delay <= 0) {
        state->setExpandedState(NotchExpandedState::hovering);
        return;
    }
    // A repeated entry restarts the delay from zero.
    delete m_hoverTimer;
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setSingleShot(true);
    connect(m_hoverTimer, &QTimer::timeout, this, &NotchWindowController::fireHoverTimer);
    // Example: a stored 0.25 seconds starts a 250 ms timer.
    m_hoverTimer->start(SafeNumber::roundToInt(delay * 1000, 0));
}

void NotchWindowController::fireHoverTimer() {
    if (!m_hoverTimer)
        return;
    // Deleted later, since this may run inside the timer's own timeout signal.
    m_hoverTimer->deleteLater();
    m_hoverTimer = nullptr;
    // The pointer has stayed on the notch for the whole delay (leaving stops
    // the timer); a state that moved on meanwhile is left alone.
    NotchState* state = m_managers.notchState;
    if (!m_isAnimatingCollapse && state->expandedState() == NotchExpandedState::collapsed)
        state->setExpandedState(NotchExpandedState::hovering);
}

void NotchWindowController::mouseExited() {
    // Leaving cancels a hover delay that is still counting, so a brief pass over the notch opens
    // nothing.
    delete m_hoverTimer;
    m_hoverTimer = nullptr;
    delete m_collapseDebounceTimer;
    m_collapseDebounceTimer = nullptr;
    NotchState* state = m_managers.notchState;
    // A file drag over the panel keeps it open, and only the hover bar collapses when the pointer
    // leaves.
    if (state->isDragSessionActive() || state->expandedState() != NotchExpandedState::hovering)
        return;
    m_collapseDebounceTimer = new QTimer(this);
    m_collapseDebounceTimer->setSingleShot(true);
    connect(m_collapseDebounceTimer, &QTimer::timeout, this,
            &NotchWindowController::fireCollapseTimer);
    // Example: an interval of 0.15 seconds gives a 150 ms timer.
    m_collapseDebounceTimer->start(SafeNumber::roundToInt(collapseDelaySeconds() * 1000, 150));
}

void NotchWindowController::fireCollapseTimer() {
    // Guards direct calls made when no collapse is pending.
    if (!m_collapseDebounceTimer)
        return;
    // An 8-pixel margin around the panel's Qt geometry keeps the hover bar for a pointer just off
    // its edge. The cursor locator reports Qt global coordinates, the same space as geometry().
    const bool pointerNearby =
        m_window && m_window->geometry().adjusted(-8, -8, 8, 8).contains(m_cursorLocator());
    // A pointer still nearby only drops the timer and starts no new one, so the bar stays until
    // the next exit.
    if (!pointerNearby)
        m_managers.notchState->setExpandedState(NotchExpandedState::collapsed);
    m_collapseDebounceTimer->deleteLater();
    m_collapseDebounceTimer = nullptr;
}
