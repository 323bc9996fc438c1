/*
 * Holds the notch panel's live state as Qt properties that QML bindings and connected objects
 * watch through the change signals. The private publish helper does the store-and-emit step for
 * setters whose signal carries the new value. hudType and currentScreen have no Q_PROPERTY, and
 * their signals carry no argument, so listeners call the getter after the signal. isExpanded has
 * no storage or setter of its own. It is derived from expandedState and announced through
 * expandedStateChanged.
 */
#pragma once

#include "models/NotchEnums.h"
#include "models/ScreenDescription.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <optional>

// Only a pointer is held, so a forward declaration is enough here.
class UserDefaults;

// The one observable state of the notch panel, shared by the window
// controller, the gestures, the volume/brightness display, the views and the
// settings window. Every setter publishes only when the value changes.
class NotchState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(NotchExpandedState expandedState READ expandedState WRITE setExpandedState NOTIFY
                   expandedStateChanged)
    Q_PROPERTY(
        ActivePanel activePanel READ activePanel WRITE setActivePanel NOTIFY activePanelChanged)
    Q_PROPERTY(bool isHUDVisible READ isHUDVisible WRITE setIsHUDVisible NOTIFY isHUDVisibleChanged)
    Q_PROPERTY(double hudValue READ hudValue WRITE setHudValue NOTIFY hudValueChanged)
    Q_PROPERTY(QSizeF notchSize READ notchSize WRITE setNotchSize NOTIFY notchSizeChanged)
    Q_PROPERTY(
        QPointF notchPosition READ notchPosition WRITE setNotchPosition NOTIFY notchPositionChanged)
    Q_PROPERTY(bool hasNotch READ hasNotch WRITE setHasNotch NOTIFY hasNotchChanged)
    Q_PROPERTY(bool isDragSessionActive READ isDragSessionActive WRITE setIsDragSessionActive NOTIFY
                   isDragSessionActiveChanged)
    Q_PROPERTY(Edge panelTransitionEdge READ panelTransitionEdge WRITE setPanelTransitionEdge NOTIFY
                   panelTransitionEdgeChanged)
    Q_PROPERTY(bool clickWidgetNavigatesToPanel READ clickWidgetNavigatesToPanel WRITE
                   setClickWidgetNavigatesToPanel NOTIFY clickWidgetNavigatesToPanelChanged)
    Q_PROPERTY(bool isExpanded READ isExpanded NOTIFY expandedStateChanged)

public:
    // Anyone reading this setting elsewhere must use the same text.
    static inline const QString clickWidgetNavigatesToPanelKey =
        QStringLiteral("clickWidgetNavigatesToPanel");

    // Keeps the defaults pointer for persisting the one stored setting; parent gives the usual
    // QObject ownership.
    explicit NotchState(UserDefaults* defaults, QObject* parent = nullptr);

    NotchExpandedState expandedState() const { return m_expandedState; }
    // This is also the only way isExpanded changes, since that property shares
    // expandedStateChanged.
    void setExpandedState(NotchExpandedState value);

    ActivePanel activePanel() const { return m_activePanel; }
    void setActivePanel(ActivePanel value);

    // A tap on a hover widget: selects its panel while
    // "clickWidgetNavigatesToPanel" is on, then expands the panel.
    void expandToPanel(ActivePanel panel);

    bool isHUDVisible() const { return m_isHUDVisible; }
    void setIsHUDVisible(bool value);

    std::optional<HUDType> hudType() const { return m_hudType; }
    void setHudType(std::optional<HUDType> value);

    double hudValue() const { return m_hudValue; }
    void setHudValue(double value); // not finite reads as 0; kept within 0...1

    QSizeF notchSize() const { return m_notchSize; }
    void setNotchSize(const QSizeF& value);

    QPointF notchPosition() const { return m_notchPosition; }
    void setNotchPosition(const QPointF& value);

    bool hasNotch() const { return m_hasNotch; }
    void setHasNotch(bool value);

    const std::optional<ScreenDescription>& currentScreen() const { return m_currentScreen; }
    void setCurrentScreen(const std::optional<ScreenDescription>& value);

    bool isDragSessionActive() const { return m_isDragSessionActive; }
    void setIsDragSessionActive(bool value);

    Edge panelTransitionEdge() const { return m_panelTransitionEdge; }
    void setPanelTransitionEdge(Edge value);

    bool clickWidgetNavigatesToPanel() const { return m_clickWidgetNavigatesToPanel; }
    // Publishes the value, then writes it under "clickWidgetNavigatesToPanel".
    void setClickWidgetNavigatesToPanel(bool value);

    // A change between expanded and fullExpanded still emits expandedStateChanged, so the
    // isExpanded notification can fire while its value stays true.
    bool isExpanded() const {
        return m_expandedState == NotchExpandedState::expanded ||
               m_expandedState == NotchExpandedState::fullExpanded;
    }

Q_SIGNALS:
    void expandedStateChanged(NotchExpandedState value);
    void activePanelChanged(ActivePanel value);
    void isHUDVisibleChanged(bool value);
    // Carries no value because publish cannot serve it; read hudType() in the slot.
    void hudTypeChanged();
    void hudValueChanged(double value);
    void notchSizeChanged(const QSizeF& value);
    void notchPositionChanged(const QPointF& value);
    void hasNotchChanged(bool value);
    // Carries no value; read currentScreen() in the slot.
    void currentScreenChanged();
    void isDragSessionActiveChanged(bool value);
    void panelTransitionEdgeChanged(Edge value);
    void clickWidgetNavigatesToPanelChanged(bool value);

private:
    // Arg is its own template parameter so that signals taking const references (QSizeF, QPointF)
    // match a member of plain type T. Signals with no parameter, such as hudTypeChanged and
    // currentScreenChanged, cannot be passed here.
    template <typename T, typename Arg>
    void publish(T& member, const T& value, void (NotchState::*signal)(Arg)) {
        // Compares with the type's operator==, so writing the same value again emits nothing.
        if (member == value)
            return;
        member = value;
        // The signal fires after assignment and passes the stored member, so a slot that calls the
        // getter already sees the new value.
        Q_EMIT(this->*signal)(member);
    }

    // Used for writing clickWidgetNavigatesToPanel.
    UserDefaults* m_defaults;
    // These values hold until the first setter call: collapsed, media panel, no HUD, zero size and
    // position, and a trailing transition edge.
    NotchExpandedState m_expandedState = NotchExpandedState::collapsed;
    ActivePanel m_activePanel = ActivePanel::media;
    bool m_isHUDVisible = false;
    std::optional<HUDType> m_hudType;
    double m_hudValue = 0;
    QSizeF m_notchSize{0, 0};
    QPointF m_notchPosition{0, 0};
    // Starts true, so a notch is assumed before anything sets it.
    bool m_hasNotch = true;
    std::optional<ScreenDescription> m_currentScreen;
    bool m_isDragSessionActive = false;
    Edge m_panelTransitionEdge = Edge::trailing;
    bool m_clickWidgetNavigatesToPanel = true;
};
