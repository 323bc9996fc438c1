#include "shell/NotchContentView.h"

#include "core/AppConstants.h"
#include "core/HoverLayoutManager.h"
#include "core/NotchAnimator.h"
#include "core/ThemeManager.h"
#include "extensions/NotchColors.h"
#include "models/NotchState.h"
#include "shell/ExpandedPanelView.h"
#include "shell/HoverWidgetVisibility.h"
#include "shell/HudOverlayView.h"
#include "shell/NotchCollapsedView.h"
#include "shell/NotchMenu.h"
#include "shell/NotchPanel.h"
#include "support/SafeNumber.h"
#include "support/UserDefaults.h"
#include "ui/OpacityTransition.h"
#include "ui/PopupStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

namespace {

const QString animationSpeedKey = QStringLiteral("animationSpeed");

bool isExpandedState(NotchExpandedState state) {
    return state == NotchExpandedState::expanded || state == NotchExpandedState::fullExpanded;
}

QRect pixelRect(const QRectF& rect) {
    return QRect(SafeNumber::roundToInt(rect.x(), 0), SafeNumber::roundToInt(rect.y(), 0),
                 std::max(0, SafeNumber::roundToInt(rect.width(), 0)),
                 std::max(0, SafeNumber::roundToInt(rect.height(), 0)));
}

// Paints over all the layers and takes no pointer input.
class BorderOverlay final : public QWidget {
public:
    // Paints into the overlay; `dirty` is the part that is repainted.
    using Paint = std::function<void(QWidget* overlay, const QRect& dirty)>;
    BorderOverlay(Paint paint, QWidget* parent) : QWidget(parent), m_paint(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }

protected:
    void paintEvent(QPaintEvent* event) override { m_paint(this, event->rect()); }

private:
    Paint m_paint;
};

} // namespace

NotchContentView::NotchContentView(const Managers& managers, PanelRoutes routes,
                                   HoverWidgetViews widgets, std::function<void()> openSettings,
                                   std::function<QMenu*()> statusMenu, QWidget* parent)
    : QWidget(parent), m_managers(managers), m_routes(std::move(routes)),
      m_openSettings(std::move(openSettings)), m_statusMenu(std::move(statusMenu)),
      m_surface(SpringAnimator::Vector{0, 0, 0, 0}, this) {
    setObjectName(QStringLiteral("NotchContentView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_clip = new QWidget(this);
    m_clip->setObjectName(QStringLiteral("surfaceClip"));
    m_collapsedView = new NotchCollapsedView(m_managers, std::move(widgets),
                                             NotchCollapsedView::WidgetFilter(), m_clip);
    m_hud = new HudOverlayView(m_managers.notchState, m_clip);
    m_border = new BorderOverlay(
        [this](QWidget* overlay, const QRect& dirty) { paintBorder(overlay, dirty); }, this);
    // Menus and tooltips of everything in the notch come in its colours.
    PopupStyle::adopt(this, [theme = QPointer<ThemeManager>(m_managers.themeManager)] {
        return theme ? theme->accentColor() : NotchColors::accent();
    });
    m_collapsedView->setLayoutFade([this](QWidget* layout, bool in) {
        if (in) {
            followOutline(layout, 1, OpacityTransition::AtZero::Hide);
        } else {
            // Going to the expanded panel, the hover widgets are gone by the
            // time the panel is half in: the two never show at once at full
            // strength, however the compositor blends the two fades.
            const bool expanding = isExpandedState(m_managers.notchState->expandedState());
            followOutline(layout, 0, OpacityTransition::AtZero::Delete, true,
                          expanding ? expandHandOver : 1);
        }
    });
    if (QWidget* layout = m_collapsedView->hoveringLayout())
        OpacityTransition::of(layout)->setImmediately(1);

    m_surface.setImmediately(surfaceTarget());
    m_transitionFrom = m_surface.value();
    switchLayers(false);
    hudChanged(false);
    layoutLayers();
    surfaceChanged();

    connect(&m_surface, &SpringAnimator::valueChanged, this, &NotchContentView::surfaceChanged);
    connect(&m_surface, &SpringAnimator::finished, this, &NotchContentView::driveFollowers);

    NotchState* state = m_managers.notchState;
    connect(state, &NotchState::expandedStateChanged, this, &NotchContentView::stateChanged);
    connect(state, &NotchState::notchSizeChanged, this, [this] { retarget(false); });
    connect(state, &NotchState::isHUDVisibleChanged, this, [this] { hudChanged(true); });
    connect(state, &NotchState::hudTypeChanged, this, [this] { hudChanged(true); });
    connect(m_managers.hoverLayoutManager, &HoverLayoutManager::placementsChanged, this,
            [this] { retarget(false); });
    connect(m_managers.hoverLayoutManager, &HoverLayoutManager::widgetWidthsChanged, this,
            [this] { retarget(false); });
    connect(state, &NotchState::currentScreenChanged, this, [this] { retarget(false); });
    HoverWidgetVisibility::observe(m_managers, this, [this] { retarget(false); });
    connect(m_managers.defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == animationSpeedKey)
            update();
    });
    // A control that goes away with the keyboard (a list refilled, a button
    // hidden) leaves it to no one: the expanded panel takes it back, so its
    // keys keep working.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now)
            QMetaObject::invokeMethod(this, &NotchContentView::keepKeyboard, Qt::QueuedConnection);
    });
}

void NotchContentView::keepKeyboard() {
    if (m_expandedPanel && m_expandedPanel->isVisible() && isActiveWindow() &&
        !QApplication::focusWidget() && m_managers.notchState->isExpanded())
        m_expandedPanel->setFocus(Qt::OtherFocusReason);
}

NotchContentView::~NotchContentView() = default;

void NotchContentView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    NotchMenu::popup(this, event->globalPos(), m_openSettings, m_statusMenu);
}

Spring NotchContentView::sizeSpring(const QString& animationSpeed) {
    double response = 0.28;
    if (animationSpeed == QLatin1String("slow"))
        response = 0.4;
    else if (animationSpeed == QLatin1String("fast"))
        response = 0.15;
    return Spring{response, 1.0, 0};
}

Spring NotchContentView::sizeSpring(const UserDefaults* defaults) {
    return sizeSpring(defaults ? defaults->stringForKey(animationSpeedKey, QStringLiteral("normal"))
                               : QStringLiteral("normal"));
}

QSet<QString> NotchContentView::visibleWidgetIDs() const {
    return HoverWidgetVisibility::visibleWidgetIDs(m_managers);
}

double NotchContentView::dynamicHoverPadding() const {
    return HoverWidgetVisibility::hoverBarLayout(m_managers, visibleWidgetIDs()).wing;
}

double NotchContentView::hoveringWidth() const {
    const double notchWidth = m_managers.notchState->notchSize().width();
    const double width = notchWidth > 0 ? notchWidth : AppConstants::Notch::defaultWidth;
    return width + 2 * dynamicHoverPadding();
}

QSizeF NotchContentView::targetSize() const {
    const NotchState* state = m_managers.notchState;
    return NotchAnimator::sizeForState(state->expandedState(), state->notchSize(),
                                       dynamicHoverPadding());
}

NotchShape NotchContentView::currentNotchShape() const {
    const bool collapsed = m_managers.notchState->expandedState() == NotchExpandedState::collapsed;
    return NotchShape{AppConstants::Notch::cornerRadius, flareHeight,
                      collapsed ? 0.0 : AppConstants::Notch::topFlareInset};
}

bool NotchContentView::hasBorder() const {
    return m_managers.notchState->expandedState() != NotchExpandedState::collapsed;
}

QSizeF NotchContentView::displayedSize() const {
    return QSizeF(std::max(0.0, m_surface.component(0)), std::max(0.0, m_surface.component(1)));
}

NotchShape NotchContentView::displayedShape() const {
    NotchShape shape{AppConstants::Notch::cornerRadius, 0, 0};
    shape.setAnimatableData({m_surface.component(2), m_surface.component(3)});
    return shape;
}

QRectF NotchContentView::surfaceRect() const {
    const QSizeF size = displayedSize();
    return QRectF((width() - size.width()) / 2, 0, size.width(), size.height());
}

QPainterPath NotchContentView::surfaceOutline() const {
    const QRectF rect = surfaceRect();
    if (rect.isEmpty())
        return {};
    return displayedShape().path(rect);
}

ExpandedPanelView* NotchContentView::expandedPanel() const {
    return m_expandedPanel;
}

QRectF NotchContentView::targetRect() const {
    const QSizeF size = targetSize();
    return QRectF((width() - size.width()) / 2, 0, size.width(), size.height());
}

double NotchContentView::transitionProgress() const {
    if (!m_surface.isAnimating())
        return 1;
    // Along the dimension that changes most; the spring does not overshoot.
    const SpringAnimator::Vector now = m_surface.value();
    const SpringAnimator::Vector target = m_surface.target();
    double span = 0;
    double progress = 1;
    for (qsizetype i = 0; i < now.size() && i < target.size() && i < m_transitionFrom.size(); ++i) {
        const double total = std::abs(target[i] - m_transitionFrom[i]);
        if (total > span) {
            span = total;
            progress = 1 - std::abs(target[i] - now[i]) / total;
        }
    }
    return SafeNumber::clamp(progress, 0, 1, 1);
}

void NotchContentView::advanceAnimations(double seconds) {
    m_surface.advance(seconds);
    OpacityTransition::of(m_collapsedView)->advance(seconds);
    m_collapsedView->advanceAnimations(seconds);
    QList<QPointer<ExpandedPanelView>> panels = m_leavingPanels;
    panels.append(m_expandedPanel);
    for (const QPointer<ExpandedPanelView>& panel : panels) {
        if (!panel)
            continue;
        OpacityTransition::of(panel)->advance(seconds);
        panel->advanceAnimations(seconds);
    }
    OpacityTransition::of(m_hud)->advance(seconds);
    m_hud->advanceAnimations(seconds);
}

SpringAnimator::Vector NotchContentView::surfaceTarget() const {
    const QSizeF size = targetSize();
    const QList<double> shape = currentNotchShape().animatableData();
    return {size.width(), size.height(), shape.value(0), shape.value(1)};
}

void NotchContentView::retarget(bool animated) {
    const SpringAnimator::Vector target = surfaceTarget();
    if (target != m_surface.target()) {
        // Only a change of the expanded state springs; any other change of
        // size lands at once (or joins a motion already under way).
        if (animated || m_surface.isAnimating())
            m_surface.animateTo(target, sizeSpring(m_managers.defaults));
        else
            m_surface.setImmediately(target);
    }
    layoutLayers();
}

void NotchContentView::stateChanged() {
    // A change that comes while another runs starts from where everything is.
    m_transitionFrom = m_surface.value();
    for (Follower& follower : m_followers) {
        if (follower.layer)
            follower.from = OpacityTransition::of(follower.layer)->opacity();
    }
    // The layers first: a layer on its way out keeps the size it has.
    switchLayers(true);
    retarget(true);
    driveFollowers();
}

void NotchContentView::switchLayers(bool animated) {
    const bool expanded = isExpandedState(m_managers.notchState->expandedState());
    if (expanded && !m_expandedPanel) {
        m_expandedPanel =
            new ExpandedPanelView(m_managers, m_routes, m_openSettings, m_statusMenu, m_clip);
        m_expandedPanel->setGeometry(pixelRect(targetRect()));
        if (animated) {
            OpacityTransition::of(m_expandedPanel)->setImmediately(0);
            followOutline(m_expandedPanel, 1, OpacityTransition::AtZero::Hide);
            // Its hovering layout fades out by itself; a fade of the hover
            // bar around it would draw through two opacity effects, which
            // leaves the parts that repaint meanwhile at the inner one's.
            followOutline(m_collapsedView, 0, OpacityTransition::AtZero::Hide, false);
        } else {
            OpacityTransition::of(m_expandedPanel)->setImmediately(1);
            OpacityTransition::of(m_collapsedView)->setImmediately(0);
        }
    } else if (!expanded && (m_expandedPanel || m_collapsedView->isHidden())) {
        if (ExpandedPanelView* leaving = m_expandedPanel) {
            m_expandedPanel = nullptr;
            m_leavingPanels.removeAll(nullptr);
            m_leavingPanels.append(leaving);
            if (animated)
                followOutline(leaving, 0, OpacityTransition::AtZero::Delete);
            else
                leaving->deleteLater();
        }
        followOutline(m_collapsedView, 1, OpacityTransition::AtZero::Hide, false);
    }
    m_hud->raise();
}

void NotchContentView::hudChanged(bool animated) {
    const NotchState* state = m_managers.notchState;
    const bool show = state->isHUDVisible() && state->hudType().has_value();
    OpacityTransition* fade = OpacityTransition::of(m_hud);
    m_hud->raise();
    if (!animated) {
        m_hudShown = show;
        fade->setImmediately(show ? 1 : 0);
        return;
    }
    if (show == m_hudShown)
        return; // a new type or level while on show changes it in place
    m_hudShown = show;
    if (show)
        fade->fadeIn(hudFadeSeconds);
    else
        fade->fadeOut(hudFadeSeconds);
}

void NotchContentView::layoutLayers() {
    m_clip->setGeometry(rect());
    m_border->setGeometry(rect());
    const QRectF target = targetRect();
    m_collapsedView->setGeometry(collapsedViewRect());
    if (m_expandedPanel)
        m_expandedPanel->setGeometry(pixelRect(target));
    m_hud->setGeometry(pixelRect(target));
}

QRect NotchContentView::collapsedViewRect() const {
    const QRectF target = targetRect();
    const double hoverWidth = hoveringWidth();
    // While the outline closes, the hover bar stays as tall as the outline,
    // so a hovering layout on its way out is cut by the outline, not before.
    const double height = std::max(target.height(), displayedSize().height());
    return pixelRect(
        QRectF(target.center().x() - hoverWidth / 2, target.top(), hoverWidth, height));
}

void NotchContentView::followOutline(QWidget* layer, double target,
                                     OpacityTransition::AtZero atZero, bool fades, double within) {
    if (!layer)
        return;
    m_followers.removeIf([layer](const Follower& follower) { return follower.layer == layer; });
    OpacityTransition* fade = OpacityTransition::of(layer);
    if (!fades && target > 0) {
        fade->setImmediately(target);
        return;
    }
    m_followers.append(
        {layer, fade->opacity(), target, atZero, fades, SafeNumber::clamp(within, 0.01, 1, 1)});
    fade->drive(fade->opacity(), target, atZero);
}

void NotchContentView::driveFollowers() {
    if (m_followers.isEmpty())
        return;
    const double progress = transitionProgress();
    // Taken out first: a layer that arrives may be deleted, and its end may
    // start another change.
    const QList<Follower> followers = m_followers;
    const auto arrived = [progress](const Follower& follower) {
        return progress >= 1 || (follower.fades && progress >= follower.within);
    };
    m_followers.removeIf(arrived);
    for (const Follower& follower : followers) {
        if (!follower.layer)
            continue;
        const double shown =
            arrived(follower) ? 1 : (follower.fades ? progress / follower.within : 0);
        const double opacity = follower.from + (follower.target - follower.from) * shown;
        OpacityTransition::of(follower.layer)->drive(opacity, follower.target, follower.atZero);
    }
    m_followers.removeIf([](const Follower& follower) { return !follower.layer; });
}

void NotchContentView::surfaceChanged() {
    m_collapsedView->setGeometry(collapsedViewRect());
    driveFollowers();
    const QPainterPath outline = surfaceOutline();
    if (outline != m_shownOutline) {
        m_shownOutline = outline;
        const QRegion region(outline.toFillPolygon().toPolygon());
        // An empty mask would mean no mask at all.
        m_clip->setVisible(!region.isEmpty());
        if (!region.isEmpty())
            m_clip->setMask(region);
        if (auto* panel = qobject_cast<NotchPanel*>(window()))
            panel->setVisibleOutline(outline.translated(mapTo(panel, QPoint(0, 0))));
    }
    update();
    m_border->update();
}

void NotchContentView::resizeEvent(QResizeEvent*) {
    layoutLayers();
    surfaceChanged();
}

bool NotchContentView::insideOutline(const QRect& rect, double margin) const {
    return m_shownOutline.contains(QRectF(rect).adjusted(-margin, -margin, margin, margin));
}

void NotchContentView::paintEvent(QPaintEvent* event) {
    if (m_shownOutline.isEmpty())
        return;
    // A repaint inside the surface (a hover widget's frame) is black all
    // over: no edge of the outline to trace for it, and nothing to paint at
    // all on a panel that paints itself black.
    if (insideOutline(event->rect(), 0)) {
        const auto* panel = qobject_cast<const NotchPanel*>(window());
        if (!panel || !panel->usesShapeMask())
            QPainter(this).fillRect(event->rect(), Qt::black);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(m_shownOutline, Qt::black);
}

void NotchContentView::paintBorder(QWidget* overlay, const QRect& dirty) const {
    if (!hasBorder() || m_shownOutline.isEmpty())
        return;
    // The hairline runs along the edge: a repaint clear of it (a pixel more
    // than the pen's widest join) has nothing of it to draw.
    if (insideOutline(dirty, borderWidth * borderMiterLimit / 2 + 1))
        return;
    QPainter painter(overlay);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Cut to the outline like the surface: only the inner half shows.
    painter.setClipPath(m_shownOutline);
    QColor colour(Qt::white);
    colour.setAlphaF(static_cast<float>(borderOpacity));
    QPen pen(colour, borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(borderMiterLimit);
    painter.strokePath(m_shownOutline, pen);
}
