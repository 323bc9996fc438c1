#pragma once

#include "core/SpringAnimation.h"
#include "models/NotchEnums.h"
#include "shell/Managers.h"
#include "shell/PanelRoutes.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QMenu;

// The expanded panel: a row of tabs (the visible panels of the panel order
// that have a route), a divider, and the page of the active panel, which
// slides in from NotchState::panelTransitionEdge when the active panel
// changes. The whole panel carries a context menu with "Settings...". A tab
// under the pointer is lit.
//
// From the keyboard: Tab walks the tabs, then the page's controls, ringed
// while they have it (KeyboardFocus); Ctrl+Tab and Ctrl+Page Down switch to
// the next panel of the tab bar, Ctrl+Shift+Tab and Ctrl+Page Up to the
// previous one, both wrapping, wherever the keyboard is in the panel; Esc
// collapses it, except that in a text field holding text it first ends the
// edit (the text stays).
class ExpandedPanelView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double tabBarSidePadding = 12;
    // Below the notch: AppConstants::Notch::defaultHeight plus 4.
    static constexpr double tabBarTopPadding = 36;
    static constexpr double tabSpacing = 4;
    static constexpr double tabSymbolSize = 12;
    static constexpr double tabMinimumHeight = 24;
    static constexpr double tabCornerRadius = 5;
    static constexpr double activeTabOpacity = 0.2;
    // The highlight under the pointer on a tab that is not the active one.
    static constexpr double hoverTabOpacity = 0.1;
    static constexpr double dividerSidePadding = 16;
    static constexpr double dividerOpacity = 0.1;
    static constexpr double panelPadding = 12;

    // `openSettings` and `statusMenu` serve the notch's menu (NotchMenu).
    ExpandedPanelView(const Managers& managers, PanelRoutes routes,
                      std::function<void()> openSettings, std::function<QMenu*()> statusMenu = {},
                      QWidget* parent = nullptr);

    // A centred symbol (24 pt, tertiary) over a title (13 pt, secondary).
    static QWidget* filePlaceholder(const QString& title, const QString& icon,
                                    QWidget* parent = nullptr);

    // The panels the tab bar offers, in order.
    QList<ActivePanel> tabPanels() const;
    // The tab of a panel; nullptr when the tab bar does not offer it.
    QAbstractButton* tabButton(ActivePanel panel) const;
    // What a click on a tab does: the transition edge by declaration order,
    // then the active panel.
    void selectTab(ActivePanel panel);

    QWidget* tabBar() const { return m_tabBar; }
    QWidget* divider() const { return m_divider; }
    QWidget* panelArea() const { return m_panelArea; }
    // The page of the active panel (nullptr when it is routed to nothing) and
    // the page sliding out, while a switch runs.
    QWidget* currentPage() const { return m_currentPage; }
    QWidget* leavingPage() const { return m_leavingPage; }
    bool isSwitching() const { return m_slide.isAnimating(); }

    // Steps the page switch (its timer does this on screen).
    void advanceAnimations(double seconds);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Selects the panel `step` tabs away, wrapping.
    void stepPanel(int step);
    bool holdsKeyboard() const;
    void rebuildTabs();
    void updateTabs();
    void showPanel(ActivePanel panel);
    void layoutPages();
    void finishSwitch();
    QRect pageRect() const;

    Managers m_managers;
    PanelRoutes m_routes;
    std::function<void()> m_openSettings;
    std::function<QMenu*()> m_statusMenu;

    QWidget* m_tabBar;
    QHBoxLayout* m_tabLayout;
    QList<QAbstractButton*> m_tabs;
    QWidget* m_divider;
    QWidget* m_panelArea;

    QPointer<QWidget> m_currentPage;
    QPointer<QWidget> m_leavingPage;
    // Where the pages start and end their slide, relative to their place.
    QPointF m_enterFrom;
    QPointF m_leaveFrom;
    QPointF m_leaveTo;
    double m_leaveFromOpacity = 1;
    // Progress of the page switch, 0 to 1.
    SpringAnimator m_slide;
};
