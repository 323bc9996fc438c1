#pragma once

#include "models/NotchEnums.h"
#include "models/NotchScreenInfo.h"
#include "shell/Managers.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class GestureManager;
class InputMonitor;
class NotchDragHandlers;
class NotchPanel;
class QWidget;
class ScreenProvider;

// Owns the notch panel: follows the pointer in and out, sizes and centres the
// panel for every state and, while hovering, for every change of the hover
// bar's width (growing at once, shrinking after the views' animation; a
// change that grows one way and shrinks the other holds both sizes until
// then), gives it the keyboard while it is expanded (never for the hover bar)
// and takes the keyboard off its controls when it closes, and measures the
// notch again when the screens change.
class NotchWindowController final : public QObject {
    Q_OBJECT
public:
    // Makes the root view of the panel; the controller keeps it as the
    // panel's only child, filling it.
    using ContentFactory = std::function<QWidget*(const Managers&, NotchPanel* panel)>;

    NotchWindowController(const Managers& managers, ScreenProvider* screens,
                          InputMonitor* inputMonitor, ContentFactory contentFactory = {},
                          QObject* parent = nullptr);
    ~NotchWindowController() override;

    NotchPanel* window() const;
    GestureManager* gestureManager() const { return m_gestureManager; }
    NotchDragHandlers* dragHandlers() const { return m_dragHandlers; }
    const NotchScreenInfo& cachedScreenInfo() const { return m_cachedScreenInfo; }

    void showWindow();
    void updateWindowFrame(NotchExpandedState state);
    QSet<QString> visibleWidgetIDs() const;

    void mouseEntered();
    void mouseExited();
    // Opens the hover bar now, as the hover delay's timer does when it fires.
    void fireHoverTimer();
    bool isHoverTimerPending() const { return m_hoverTimer != nullptr; }
    // Runs the pending hover collapse now, as its timer does when it fires.
    void fireCollapseTimer();
    bool isCollapseTimerPending() const { return m_collapseDebounceTimer != nullptr; }
    bool isAnimatingCollapse() const { return m_isAnimatingCollapse; }

    // Delay before a shrink, from "animationSpeed".
    double shrinkDelaySeconds() const;
    // Delay before the hover bar closes, from "collapseDebounceInterval".
    double collapseDelaySeconds() const;
    // Delay before the hover bar opens, from "hoverActivationDelay".
    double hoverDelaySeconds() const;

    // Where the pointer is, in Qt's global coordinates (tests replace it).
    void setCursorLocator(std::function<QPoint()> locator) { m_cursorLocator = std::move(locator); }

Q_SIGNALS:
    // A shrink that waited for the views' animation has been applied or dropped.
    void pendingShrinkFinished();

private:
    void setupContentView(const ContentFactory& factory);
    void observeStateChanges();
    void observeScreenChanges();
    void updateKeyWindow();
    void screensChanged();
    void hoverWidthChanged();

    Managers m_managers;
    ScreenProvider* m_screens;
    std::unique_ptr<NotchPanel> m_window;
    GestureManager* m_gestureManager = nullptr;
    NotchDragHandlers* m_dragHandlers = nullptr;
    NotchScreenInfo m_cachedScreenInfo;
    QTimer* m_collapseDebounceTimer = nullptr;
    QTimer* m_hoverTimer = nullptr;
    bool m_isAnimatingCollapse = false;
    // Counts frame updates: a delayed shrink applies only if no newer update came.
    quint64 m_frameGeneration = 0;
    std::function<QPoint()> m_cursorLocator;
};
