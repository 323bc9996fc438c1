/*
 * Holds the notch's shared interface state and announces each change with the member's own signal.
 * Most setters hand their member, the new value and the signal to publish. The two optional-valued
 * setters compare and emit inline, and emit only when the value changes. The click-navigation
 * setting is also written to the user defaults when a store was given.
 */
#include "models/NotchState.h"

#include "support/SafeNumber.h"
#include "support/UserDefaults.h"

NotchState::NotchState(UserDefaults* defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {}

void NotchState::setExpandedState(NotchExpandedState value) {
    publish(m_expandedState, value, &NotchState::expandedStateChanged);
}
void NotchState::setActivePanel(ActivePanel value) {
    publish(m_activePanel, value, &NotchState::activePanelChanged);
}
// With click navigation off only the expansion happens and the current panel stays. The panel is
// set before expanding, so listeners of the expansion already see the new panel.
void NotchState::expandToPanel(ActivePanel panel) {
    if (m_clickWidgetNavigatesToPanel)
        setActivePanel(panel);
    setExpandedState(NotchExpandedState::expanded);
}
void NotchState::setIsHUDVisible(bool value) {
    publish(m_isHUDVisible, value, &NotchState::isHUDVisibleChanged);
}
void NotchState::setHudType(std::optional<HUDType> value) {
    if (m_hudType == value)
        return;
    m_hudType = value;
    Q_EMIT hudTypeChanged();
}
void NotchState::setHudValue(double value) {
    // Values outside 0 to 1 are pulled to the nearer bound, so 1.4 becomes 1 and -0.2 becomes 0.
    value = SafeNumber::clamp(value, 0.0, 1.0, 0.0);
    publish(m_hudValue, value, &NotchState::hudValueChanged);
}
void NotchState::setNotchSize(const QSizeF& value) {
    publish(m_notchSize, value, &NotchState::notchSizeChanged);
}
void NotchState::setNotchPosition(const QPointF& value) {
    publish(m_notchPosition, value, &NotchState::notchPositionChanged);
}
void NotchState::setHasNotch(bool value) {
    publish(m_hasNotch, value, &NotchState::hasNotchChanged);
}
void NotchState::setCurrentScreen(const std::optional<ScreenDescription>& value) {
    if (m_currentScreen == value)
        return;
    m_currentScreen = value;
    Q_EMIT currentScreenChanged();
}
void NotchState::setIsDragSessionActive(bool value) {
    publish(m_isDragSessionActive, value, &NotchState::isDragSessionActiveChanged);
}
void NotchState::setPanelTransitionEdge(Edge value) {
    publish(m_panelTransitionEdge, value, &NotchState::panelTransitionEdgeChanged);
}

// Without a defaults store the value lives only in memory.
void NotchState::setClickWidgetNavigatesToPanel(bool value) {
    if (m_clickWidgetNavigatesToPanel != value) {
        m_clickWidgetNavigatesToPanel = value;
        Q_EMIT clickWidgetNavigatesToPanelChanged(value);
    }
    // The setting is written on every set, as the launch step relies on.
    if (m_defaults)
        m_defaults->setBool(clickWidgetNavigatesToPanelKey, value);
}
