/*
 * An application-wide event filter decides which menus and tooltips get a proxy style built over
 * Fusion. adopt() registers a root widget with an accent callback and marks it with a dynamic
 * property. On each widget's Polish event, the filter walks up from a menu's parent to the nearest
 * registered root and styles the menu with that root's accent. A tooltip is styled when the last
 * ToolTip request came from a widget inside a root. An accessibility factory, installed once,
 * gives the entries of styled menus an interface that reports a disabled entry's tooltip as its
 * description.
 */
#include "ui/PopupStyle.h"

#include "support/Symbols.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QStyleHintReturnMask>
#include <QStyleOption>

#include <utility>

namespace {

// The root property lets rootOf skip unmarked ancestors without scanning the list. The accent
// property carries the colour on the menu itself, since drawPrimitive only sees the widget.
const char* const kRootProperty = "tarveloPopupRoot";
const char* const kAccentProperty = "tarveloPopupAccent";

QColor whiteAt(double opacity) {
    QColor colour(Qt::white);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

QPainterPath roundedOutline(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Menus take the 8 px radius; every other widget, the tooltips here, takes 6 px.
double radiusFor(const QWidget* widget) {
    return qobject_cast<const QMenu*>(widget) ? PopupStyle::menuCornerRadius
                                              : PopupStyle::tipCornerRadius;
}

// A dark rounded panel with a hairline border.
void paintPanel(QPainter* painter, const QRect& rect, double radius) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset puts the 1 px pen on pixel centres, so the border stays sharp and
    // inside the rect.
    const QRectF frame = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(whiteAt(0.14), 1));
    painter->setBrush(PopupStyle::background());
    painter->drawPath(roundedOutline(frame, radius));
    painter->restore();
}

// The notch's look for menus and tooltips, over Fusion so that it is the
// same on every desktop.
class NotchPopupStyle final : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style it is given.
    NotchPopupStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The menu panel and the tooltip panel are painted alike, differing only in radius.
        switch (element) {
        case PE_PanelMenu:
        case PE_PanelTipLabel:
            paintPanel(painter, option->rect, radiusFor(widget));
            return;
        case PE_FrameMenu:
            return; // the panel has its own border
        case PE_IndicatorCheckBox:
        case PE_IndicatorMenuCheckMark:
            // In a styled menu, an unchecked indicator draws nothing and a checked one draws the
            // symbol in the accent. An invalid accent, as from a root without a callback, falls
            // back to the text colour. Outside menus the base style draws it.
            if (qobject_cast<const QMenu*>(widget)) {
                if (option->state & State_On) {
                    const QColor accent = widget->property(kAccentProperty).value<QColor>();
                    Symbols::paint(*painter, QRectF(option->rect), QStringLiteral("checkmark"),
                                   accent.isValid() ? accent : PopupStyle::text());
                }
                return;
            }
            break;
        default:
            break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // A separator is a 1 px line at the vertical centre, inset 8 px on each side.
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            const int y = item->rect.center().y();
            painter->fillRect(QRect(item->rect.left() + 8, y, item->rect.width() - 16, 1),
                              whiteAt(0.14));
            return;
        }
        QStyleOptionMenuItem copy(*item);
        // Every ticked item shows the accent check mark, in a group too.
        if (copy.checkType == QStyleOptionMenuItem::Exclusive)
            copy.checkType = QStyleOptionMenuItem::NonExclusive;
        if (!(copy.state & State_Enabled)) {
            // An entry that is off reads dimmed in every colour the base
            // style may take its text from, under the pointer too.
            for (const QPalette::ColorGroup group :
                 {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                for (const QPalette::ColorRole role :
                     {QPalette::Text, QPalette::WindowText, QPalette::ButtonText,
                      QPalette::HighlightedText, QPalette::BrightText})
                    copy.palette.setColor(group, role, PopupStyle::disabledText());
            }
        }
        // The entry under the pointer or the keyboard is lit, one that is
        // off too, so that the keyboard's place in the menu shows.
        if (copy.state & State_Selected) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->fillPath(roundedOutline(QRectF(copy.rect).adjusted(2, 1, -2, -1), 5),
                              whiteAt(0.14));
            painter->restore();
            // Clearing the selected state after painting the rounded highlight (inset 2 px across,
            // 1 px down, radius 5) keeps the base style from drawing its own highlight over it.
            copy.state &= ~State_Selected;
        }
        QProxyStyle::drawControl(element, &copy, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        // A 1 px panel width matches the painted hairline border, and the 4 px margins keep
        // entries off it.
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 4;
        case PM_ToolTipLabelFrameWidth:
            return 4;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        switch (hint) {
        // 255 is the top of this hint's range: tooltips are fully opaque.
        case SH_ToolTipLabel_Opacity:
            return 255;
        case SH_EtchDisabledText:
            // The base style etches an entry that is off in its light
            // colour, white here: it would read as bright as one that is on.
            return 0;
        case SH_Menu_AllowActiveAndDisabled:
            // The keyboard reaches an entry that is off, and with it a
            // screen reader, which reads why it is off.
            return 1;
        case SH_Menu_Mask:
        case SH_ToolTip_Mask: {
            // Translucent windows draw their own smooth corners.
            auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData);
            if (!mask || !option || !widget || widget->testAttribute(Qt::WA_TranslucentBackground))
                return 0;
            // The rounded outline is flattened to a polygon, so the mask's corners are stepped,
            // not smooth.
            mask->region = QRegion(roundedOutline(QRectF(option->rect), radiusFor(widget))
                                       .toFillPolygon()
                                       .toPolygon());
            return 1;
        }
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }
};

// An entry of a menu in the notch's look as assistive tools see it: as Qt
// tells it, and in addition reachable while off (the keyboard reaches it),
// with the reason it is off (its tooltip) as its description.
class MenuEntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // QPointers make the interface read as invalid once the menu or action is gone, and each query
    // checks that first.
    MenuEntryAccessible(QMenu* menu, QAction* action) : m_menu(menu), m_action(action) {}

    bool isValid() const override { return m_menu && m_action; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_menu);
    }
    // Only an entry with a submenu has a child: that submenu's interface, at index 0.
    QAccessibleInterface* child(int index) const override {
        return index == 0 && m_action && m_action->menu()
                   ? QAccessible::queryAccessibleInterface(m_action->menu())
                   : nullptr;
    }
    int childCount() const override { return m_action && m_action->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && m_action && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: {
            QString name = m_action->text();
            // Mnemonic markers are dropped: "&Open" becomes "Open", and "Save && &Quit" becomes
            // "Save & Quit".
            name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            return name.replace(QStringLiteral("&&"), QStringLiteral("&"));
        }
        case QAccessible::Description:
            // Enabled entries have no description; a disabled one gives its tooltip.
            return m_action->isEnabled() ? QString() : m_action->toolTip();
        case QAccessible::Accelerator:
            return m_action->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        // actionGeometry is in the menu's coordinates; it is mapped to global screen coordinates
        // here.
        const QRect entry = m_menu->actionGeometry(m_action);
        return QRect(m_menu->mapToGlobal(entry.topLeft()), entry.size());
    }
    QAccessible::Role role() const override {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.invisible = !m_action->isVisible() || !m_menu->isVisible();
        state.disabled = !m_action->isEnabled();
        // Separators are never focusable. Focus and hot-tracking follow the menu's active action,
        // which may be a disabled entry, since the style allows that.
        if (!m_action->isSeparator()) {
            state.focusable = true;
            state.focused = m_menu->activeAction() == m_action;
            state.hotTracked = state.focused;
        }
        state.checkable = m_action->isCheckable();
        state.checked = m_action->isChecked();
        state.hasPopup = m_action->menu() != nullptr;
        return state;
    }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    // Only the action interface is exposed beyond the base one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // Separators and disabled entries offer no action; a submenu entry offers showMenu, others
    // offer press.
    QStringList actionNames() const override {
        if (!isValid() || m_action->isSeparator() || !m_action->isEnabled())
            return {};
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        if (!isValid() || !m_action->isEnabled())
            return;
        if (name == pressAction() || name == showMenuAction()) {
            // A submenu entry is made the menu's active action rather than triggered.
            if (m_action->menu())
                m_menu->setActiveAction(m_action);
            else
                m_action->trigger();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

// widget reads null once the root is destroyed, and adopt() prunes such entries.
struct Root {
    QPointer<QWidget> widget;
    std::function<QColor()> accent;
};

// Watches every widget as it is polished: menus of an adopted root, and the
// tooltip that a widget of one asks for, take the notch's look.
class PopupStyler final : public QObject {
public:
    // The styler is recreated if it was deleted. The factory guard is separate because QAccessible
    // keeps an installed factory for the process, and installing twice would add it again.
    static PopupStyler* instance() {
        static QPointer<PopupStyler> styler;
        if (!styler) {
            styler = new PopupStyler(qApp);
            qApp->installEventFilter(styler);
            static bool factory = false;
            if (!std::exchange(factory, true))
                QAccessible::installFactory(&PopupStyler::accessibleEntry);
        }
        return styler;
    }

    // The entries of the menus in the notch's look (QMenu asks for its
    // entries' interfaces before making its own).
    static QAccessibleInterface* accessibleEntry(const QString& className, QObject* object) {
        // Qt calls the factory for every class name. Returning nullptr lets Qt's own interface
        // stand, so only actions of a menu using this style get the custom entry.
        if (className != QLatin1String("QAction"))
            return nullptr;
        auto* action = static_cast<QAction*>(object);
        for (QObject* owner : action->associatedObjects()) {
            auto* menu = qobject_cast<QMenu*>(owner);
            if (menu && instance() && menu->style() == instance()->m_style)
                return new MenuEntryAccessible(menu, action);
        }
        return nullptr;
    }

    void adopt(QWidget* root, std::function<QColor()> accent) {
        // Re-adopting a root replaces its earlier accent callback instead of adding a second
        // entry.
        m_roots.removeIf([root](const Root& r) { return !r.widget || r.widget == root; });
        root->setProperty(kRootProperty, true);
        m_roots.append({root, std::move(accent)});
    }

    const Root* rootOf(const QWidget* widget) const {
        // The nearest marked ancestor with a live registration wins; a marked widget no longer in
        // m_roots is passed over and the walk continues upward. The pointer returned points into
        // m_roots and is used at once by callers.
        for (; widget; widget = widget->parentWidget()) {
            if (!widget->property(kRootProperty).toBool())
                continue;
            for (const Root& root : m_roots) {
                if (root.widget == widget)
                    return &root;
            }
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees the ToolTip request before the widget handles it and opens the label, so
        // m_tipRoot is already set when the QTipLabel is polished. A request from outside any root
        // clears it, leaving that tooltip in the desktop's look.
        if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
            // The tooltip this request may open belongs to the widget's window.
            const Root* root = rootOf(static_cast<QWidget*>(watched));
            m_tipRoot = root ? root->widget : nullptr;
        } else if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (auto* menu = qobject_cast<QMenu*>(widget)) {
                // A menu is matched through its parent widget, so a menu with no parent keeps the
                // desktop's look.
                if (const Root* root = rootOf(menu->parentWidget()))
                    styleMenu(menu, *root);
            } else if (m_tipRoot && widget->inherits("QTipLabel")) {
                stylePopup(widget, m_tipRoot);
            }
        }
        // Events are never consumed; the filter only observes.
        return QObject::eventFilter(watched, event);
    }

private:
    // Parenting the style to the styler keeps it alive as long as any popup can use it.
    explicit PopupStyler(QObject* parent) : QObject(parent), m_style(new NotchPopupStyle) {
        m_style->setParent(this);
    }

    void styleMenu(QMenu* menu, const Root& root) {
        // The accent callback runs when the menu is polished, and its result is stored on the menu
        // for drawPrimitive.
        const QColor accent = root.accent ? root.accent() : QColor();
        menu->setProperty(kAccentProperty, accent);
        stylePopup(menu, root.widget);
    }

    void stylePopup(QWidget* popup, const QWidget* root) {
        // A popup that already has the style is left as it is, so its palette isn't rebuilt.
        if (popup->style() == m_style)
            return;
        // Smooth corners need a translucent window, as the notch's own.
        const bool translucent =
            root && root->window()->testAttribute(Qt::WA_TranslucentBackground);
        // The attribute is set only before the popup's native window exists, since it needs to be
        // in place when the window is created.
        if (translucent && !popup->testAttribute(Qt::WA_WState_Created))
            popup->setAttribute(Qt::WA_TranslucentBackground, true);
        // Backgrounds turn dark, every text role turns light, the highlight is translucent white,
        // and the disabled text roles are dimmed.
        QPalette palette = popup->palette();
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase})
            palette.setColor(role, PopupStyle::background());
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
              QPalette::HighlightedText, QPalette::BrightText})
            palette.setColor(role, PopupStyle::text());
        palette.setColor(QPalette::Highlight, whiteAt(0.14));
        palette.setColor(QPalette::Disabled, QPalette::Text, PopupStyle::disabledText());
        palette.setColor(QPalette::Disabled, QPalette::WindowText, PopupStyle::disabledText());
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, PopupStyle::disabledText());
        popup->setPalette(palette);
        popup->setStyle(m_style);
    }

    QList<Root> m_roots;
    QProxyStyle* m_style;
    QPointer<QWidget> m_tipRoot;
};

} // namespace

namespace PopupStyle {

QColor background() {
    return QColor(28, 28, 30);
}

QColor text() {
    return QColor(242, 242, 247);
}

QColor disabledText() {
    return whiteAt(0.35);
}

void adopt(QWidget* root, std::function<QColor()> accent) {
    // A null root is ignored.
    if (root)
        PopupStyler::instance()->adopt(root, std::move(accent));
}

bool isAdopted(const QWidget* widget) {
    // Asking creates the styler and installs its filter if they don't exist yet.
    return PopupStyler::instance()->rootOf(widget) != nullptr;
}

} // namespace PopupStyle
