#pragma once

#include "core/SpringAnimation.h"
#include "models/NotchEnums.h"
#include "shell/HoverWidgetViews.h"
#include "shell/Managers.h"
#include "shell/PanelRoutes.h"
#include "ui/NotchShape.h"
#include "ui/OpacityTransition.h"

#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>

class ExpandedPanelView;
class HudOverlayView;
class NotchCollapsedView;
class QMenu;

// The root view of the notch panel: the black notch surface, cut to the notch
// outline and hanging from the top edge of the window, centred. Inside it the
// hover bar (collapsed and hovering) or the expanded panel (expanded and
// fullExpanded), and over either the volume and brightness overlay. Changes
// of the expanded state spring the surface to its new size; the layers fade
// with it, their opacity following the outline's progress, and a layer on its
// way out keeps its place and size while the outline closes over it.
class NotchContentView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double flareHeight = 14;
    static constexpr double borderOpacity = 0.15;
    static constexpr double borderWidth = 0.5;
    static constexpr double borderMiterLimit = 10;
    static constexpr double hudFadeSeconds = 0.2;
    // How far the outline has opened when the hover widgets, fading out as
    // the expanded panel fades in, are gone.
    static constexpr double expandHandOver = 0.5;

    // `openSettings` runs for the "Settings..." item of the notch's menu,
    // which a right-click opens in every state; where `statusMenu` gives a
    // menu, that one opens instead (NotchMenu).
    explicit NotchContentView(const Managers& managers,
                              PanelRoutes routes = PanelRoutes::production(),
                              HoverWidgetViews widgets = HoverWidgetViews::production(),
                              std::function<void()> openSettings = {},
                              std::function<QMenu*()> statusMenu = {}, QWidget* parent = nullptr);
    ~NotchContentView() override;

    // The spring of state changes, from "animationSpeed": "slow" 0.4 s,
    // "fast" 0.15 s, anything else 0.28 s; no overshoot.
    static Spring sizeSpring(const QString& animationSpeed);
    static Spring sizeSpring(const UserDefaults* defaults);

    // The hover widgets that have something to show now.
    QSet<QString> visibleWidgetIDs() const;
    // The width of one wing of the hover bar.
    double dynamicHoverPadding() const;
    // The width of the hover bar's content, without the two flares.
    double hoveringWidth() const;
    // The size of the notch surface in the current state.
    QSizeF targetSize() const;
    // The outline of the notch surface in the current state.
    NotchShape currentNotchShape() const;
    // The hairline along the outline: in every state but collapsed.
    bool hasBorder() const;

    // What is drawn at this moment, while the spring moves.
    QSizeF displayedSize() const;
    NotchShape displayedShape() const;
    // The surface in this view's coordinates: top centre of the view.
    QRectF surfaceRect() const;
    QPainterPath surfaceOutline() const;
    // Where the layers are laid out: the target size at the top centre.
    QRectF targetRect() const;

    // The surface's one spring: width, height and the outline's flare and inset.
    SpringAnimator* surfaceAnimator() { return &m_surface; }
    NotchCollapsedView* collapsedView() const { return m_collapsedView; }
    // The expanded panel on show; nullptr while collapsed or hovering.
    ExpandedPanelView* expandedPanel() const;
    HudOverlayView* hudOverlay() const { return m_hud; }
    // Whether the overlay is on show (or fading in).
    bool isHUDShown() const { return m_hudShown; }

    // How far the surface has come on its way to the current state, 0 to 1
    // (1 at rest): the progress the layers' fades follow.
    double transitionProgress() const;

    // Steps every animation of the view (their timers do this on screen).
    void advanceAnimations(double seconds);

protected:
    // Right-clicks on the closed notch and on the hover bar come up to here
    // (the expanded panel answers its own).
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SpringAnimator::Vector surfaceTarget() const;
    void retarget(bool animated);
    void stateChanged();
    void switchLayers(bool animated);
    void hudChanged(bool animated);
    void layoutLayers();
    QRect collapsedViewRect() const;
    void surfaceChanged();
    // Fades a layer from its opacity now to `target` along with the outline,
    // arriving when the outline is `within` of the way there; one that does
    // not fade keeps its opacity until the outline arrives.
    void followOutline(QWidget* layer, double target, OpacityTransition::AtZero atZero,
                       bool fades = true, double within = 1);
    void driveFollowers();
    // Draws the hairline into the overlay's repaint of `dirty`.
    void paintBorder(QWidget* overlay, const QRect& dirty) const;
    // Whether `rect`, grown by `margin` on every side, lies inside the outline.
    bool insideOutline(const QRect& rect, double margin) const;
    void keepKeyboard();

    Managers m_managers;
    PanelRoutes m_routes;
    std::function<void()> m_openSettings;
    std::function<QMenu*()> m_statusMenu;

    SpringAnimator m_surface;
    // Where the surface was when the current change of state began.
    SpringAnimator::Vector m_transitionFrom;
    QPainterPath m_shownOutline;
    // The layers fading with the outline.
    struct Follower {
        QPointer<QWidget> layer;
        double from = 0;
        double target = 0;
        OpacityTransition::AtZero atZero = OpacityTransition::AtZero::Hide;
        bool fades = true;
        // The share of the outline's way over which it fades.
        double within = 1;
    };
    QList<Follower> m_followers;

    // Masked to the outline: everything inside is cut to the surface.
    QWidget* m_clip;
    NotchCollapsedView* m_collapsedView;
    QPointer<ExpandedPanelView> m_expandedPanel;
    QList<QPointer<ExpandedPanelView>> m_leavingPanels;
    HudOverlayView* m_hud;
    bool m_hudShown = false;
    // Over everything: the hairline border.
    QWidget* m_border;
};
