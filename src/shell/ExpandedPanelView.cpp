/*
 * Builds the expanded panel from a tab bar, a one-pixel divider and a page area, and slides the
 * active panel's page in whenever NotchState reports a new active panel. Tabs come from
 * PanelRoutes::tabPanels given the panel order, and they are rebuilt whole when that order
 * changes. A click only asks NotchState for the panel; showPanel, run from activePanelChanged,
 * then checks the matching tab, makes the new page and starts the spring. Each spring step runs
 * layoutPages, which places the entering and leaving pages from one shared progress value, and
 * finishSwitch deletes the leaving page when the spring stops.
 */
#include "shell/ExpandedPanelView.h"

#include "core/NotchAnimator.h"
#include "core/PanelOrderManager.h"
#include "core/ThemeManager.h"
#include "extensions/NotchColors.h"
#include "models/NotchState.h"
#include "shell/NotchMenu.h"
#include "support/SafeNumber.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"
#include "ui/KeyboardFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Rounds a point value to a whole widget size through SafeNumber::roundToInt, used for every
// padding and size handed to layouts.
int points(double value) {
    return SafeNumber::roundToInt(value, 0);
}

// Scales the colour's own alpha instead of replacing it, so an accent that is already at alpha
// 0.5, drawn at activeTabOpacity 0.2, ends at alpha 0.1.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// One tab: the panel's symbol, on the accent colour while it is the active
// panel. Checked means active; a click does not toggle it, the active panel
// decides. Assistive tools read a page tab named after its panel, selected
// while active.
class TabButton final : public QAbstractButton {
public:
    TabButton(ActivePanel panel, ThemeManager* theme, QWidget* parent)
        : QAbstractButton(parent), m_panel(panel), m_theme(theme) {
        // The name "tab." plus the raw panel value is how tabButton and updateTabs find a panel's
        // tab, so it must stay unique per panel.
        setObjectName(QStringLiteral("tab.") + ActivePanels::rawValue(panel));
        setCheckable(true);
        // Tab focus only, so a mouse click on a tab leaves the keyboard where it was.
        setFocusPolicy(Qt::TabFocus);
        // Repainted as the pointer comes and goes, for the hover highlight.
        setAttribute(Qt::WA_Hover, true);
        setToolTip(ActivePanels::label(panel));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The state lambda reads isChecked each time it is asked, so assistive tools see the
        // active tab without the description being rebuilt; press goes through click(), the same
        // path as the mouse.
        Accessibility::describe(this, {.role = QAccessible::PageTab,
                                       .name = [panel] { return ActivePanels::label(panel); },
                                       .state =
                                           [this](QAccessible::State& state) {
                                               state.selectable = true;
                                               state.selected = isChecked();
                                               state.checkable = true;
                                               state.checked = isChecked();
                                           },
                                       .press = [this] { click(); }});
    }

    // Square, 24 by 24 at tabMinimumHeight; the Expanding horizontal policy lets the layout widen
    // it while the height stays fixed.
    QSize sizeHint() const override {
        const int height = points(ExpandedPanelView::tabMinimumHeight);
        return QSize(height, height);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Active tabs get the accent at activeTabOpacity, falling back to NotchColors::accent without
    // a ThemeManager; inactive ones get white only under the pointer. The symbol is centred, e.g.
    // a 60 by 24 tab puts the 12-point symbol at (24, 6).
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), ExpandedPanelView::tabCornerRadius,
                                  ExpandedPanelView::tabCornerRadius);
        if (isChecked()) {
            const QColor accent = m_theme ? m_theme->accentColor() : NotchColors::accent();
            painter.fillPath(background, withOpacity(accent, ExpandedPanelView::activeTabOpacity));
        } else if (underMouse()) {
            painter.fillPath(background,
                             withOpacity(Qt::white, ExpandedPanelView::hoverTabOpacity));
        }
        const double size = ExpandedPanelView::tabSymbolSize;
        const QRectF symbol(width() / 2.0 - size / 2, height() / 2.0 - size / 2, size, size);
        Symbols::paint(painter, symbol, ActivePanels::icon(m_panel),
                       isChecked() ? QColor(Qt::white) : NotchColors::secondary());
    }
    // Empty so a click never flips the checked state itself; only updateTabs sets it, from
    // NotchState.
    void nextCheckState() override {}

private:
    ActivePanel m_panel;
    ThemeManager* m_theme;
};

// A one-pixel line inset by dividerSidePadding at each end, e.g. at width 300 it spans x 16 to
// 284.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("divider"));
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const double inset = ExpandedPanelView::dividerSidePadding;
        painter.fillRect(QRectF(inset, 0, width() - 2 * inset, height()),
                         withOpacity(Qt::white, ExpandedPanelView::dividerOpacity));
    }
};

// The page area: its children are cut to its rectangle, and it tells its
// owner when it changes size.
class PanelArea final : public QWidget {
public:
    PanelArea(std::function<void()> onResize, QWidget* parent)
        : QWidget(parent), m_onResize(std::move(onResize)) {
        setObjectName(QStringLiteral("panelArea"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    // The callback is layoutPages, so the pages follow the area's size even in the middle of a
    // switch.
    void resizeEvent(QResizeEvent*) override { m_onResize(); }

private:
    std::function<void()> m_onResize;
};

// A fixed square of the rounded size that paints one named symbol over its whole rectangle in one
// tint.
class SymbolView final : public QWidget {
public:
    SymbolView(QString name, double size, QColor tint, QWidget* parent)
        : QWidget(parent), m_name(std::move(name)), m_tint(std::move(tint)) {
        setFixedSize(points(size), points(size));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Symbols::paint(painter, QRectF(rect()), m_name, m_tint);
    }

private:
    QString m_name;
    QColor m_tint;
};

// At full opacity the effect is removed, so a settled page carries none; below that the existing
// effect is reused or a new one made, which the page then owns, and negative values are clamped to
// 0.
void setPageOpacity(QWidget* page, double opacity) {
    if (!page)
        return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
    if (opacity >= 1) {
        if (effect)
            page->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect;
        page->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::max(0.0, opacity));
}

// Checked before tabs are deleted or switched, so the keyboard can be moved off them first.
bool anyHoldsKeyboard(const QList<QAbstractButton*>& tabs) {
    return std::any_of(tabs.cbegin(), tabs.cend(),
                       [](const QAbstractButton* tab) { return tab->hasFocus(); });
}

// The opacity a page shows now, 1 without an effect; a page caught mid-fade leaves from that value
// rather than jumping back to 1.
double pageOpacity(const QWidget* page) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(page->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace

// The spring starts at 1, the settled value, so a page is placed at rest until the first switch.
ExpandedPanelView::ExpandedPanelView(const Managers& managers, PanelRoutes routes,
                                     std::function<void()> openSettings,
                                     std::function<QMenu*()> statusMenu, QWidget* parent)
    : QWidget(parent), m_managers(managers), m_routes(std::move(routes)),
      m_openSettings(std::move(openSettings)), m_statusMenu(std::move(statusMenu)),
      m_slide(SpringAnimator::Vector{1.0}, this) {
    setObjectName(QStringLiteral("ExpandedPanelView"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tabBar = new QWidget(this);
    m_tabBar->setObjectName(QStringLiteral("tabBar"));
    m_tabBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_tabLayout = new QHBoxLayout(m_tabBar);
    m_tabLayout->setContentsMargins(points(tabBarSidePadding), points(tabBarTopPadding),
                                    points(tabBarSidePadding), 0);
    m_tabLayout->setSpacing(points(tabSpacing));
    column->addWidget(m_tabBar);
    Accessibility::describe(m_tabBar, {.role = QAccessible::PageTabList,
                                       .name = [] { return QStringLiteral("Panels"); },
                                       .hasChildren = true});

    m_divider = new Divider(this);
    column->addWidget(m_divider);

    // Stretch 1 gives the page area all the height the tab bar and divider leave.
    m_panelArea = new PanelArea([this] { layoutPages(); }, this);
    column->addWidget(m_panelArea, 1);

    // Every spring step lays the pages out again; the end of the spring removes the leaving page.
    connect(&m_slide, &SpringAnimator::valueChanged, this, &ExpandedPanelView::layoutPages);
    connect(&m_slide, &SpringAnimator::finished, this, &ExpandedPanelView::finishSwitch);
    // showPanel runs on every active panel change, whether it comes from a tab, a switch key or
    // elsewhere.
    connect(m_managers.notchState, &NotchState::activePanelChanged, this,
            &ExpandedPanelView::showPanel);
    connect(m_managers.panelOrderManager, &PanelOrderManager::panelOrderChanged, this,
            &ExpandedPanelView::rebuildTabs);
    if (m_managers.themeManager) {
        connect(m_managers.themeManager, &ThemeManager::accentColorChanged, this,
                &ExpandedPanelView::updateTabs);
    }

    // The keyboard: Tab walks the tabs and the page's controls, the control
    // holding it is ringed, and these keys switch panels wherever it is.
    KeyboardFocus::install(this, m_managers.themeManager);
    const auto addSwitchKey = [this](QKeyCombination key, int step) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // This context makes the keys work from any child of the panel but not from outside it.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] { stepPanel(step); });
    };
    addSwitchKey(Qt::CTRL | Qt::Key_Tab, 1);
    addSwitchKey(Qt::CTRL | Qt::Key_PageDown, 1);
    addSwitchKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1);
    addSwitchKey(Qt::CTRL | Qt::Key_PageUp, -1);

    // Tabs first, so that showPanel's updateTabs has the tabs to check.
    rebuildTabs();
    showPanel(m_managers.notchState->activePanel());
}

// A standalone widget with no tie to the view: the two stretches centre the symbol and title
// vertically, the title is shown as plain text, and assistive tools read the title as static text.
QWidget* ExpandedPanelView::filePlaceholder(const QString& title, const QString& icon,
                                            QWidget* parent) {
    auto* placeholder = new QWidget(parent);
    placeholder->setObjectName(QStringLiteral("filePlaceholder"));
    auto* column = new QVBoxLayout(placeholder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(new SymbolView(icon, 24, NotchColors::tertiary(), placeholder), 0,
                      Qt::AlignHCenter);
    auto* label = new QLabel(title, placeholder);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NotchColors::secondary());
    label->setPalette(palette);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    Accessibility::describe(placeholder,
                            {.role = QAccessible::StaticText, .name = [title] { return title; }});
    return placeholder;
}

QList<ActivePanel> ExpandedPanelView::tabPanels() const {
    return m_routes.tabPanels(*m_managers.panelOrderManager);
}

QAbstractButton* ExpandedPanelView::tabButton(ActivePanel panel) const {
    const QString name = QStringLiteral("tab.") + ActivePanels::rawValue(panel);
    for (QAbstractButton* tab : m_tabs) {
        if (tab->objectName() == name)
            return tab;
    }
    return nullptr;
}

void ExpandedPanelView::selectTab(ActivePanel panel) {
    NotchState* state = m_managers.notchState;
    const ActivePanel current = state->activePanel();
    // Declaration order, not tab order: an earlier panel (or the same one)
    // comes in from the leading edge.
    const bool earlier = static_cast<int>(panel) <= static_cast<int>(current);
    state->setPanelTransitionEdge(earlier ? Edge::leading : Edge::trailing);
    state->setActivePanel(panel);
}

// Does nothing with no tabs. The double modulo keeps the index non-negative, since C++ % keeps the
// sign of a negative left side: with 4 tabs, stepping -1 from index 0 gives (-1 % 4 + 4) % 4 = 3,
// and stepping 1 from index 3 gives 0. From an unoffered panel, +1 starts at count - 1 and lands
// on the first tab, -1 starts at 0 and lands on the last.
void ExpandedPanelView::stepPanel(int step) {
    const QList<ActivePanel> panels = tabPanels();
    if (panels.isEmpty())
        return;
    const qsizetype count = panels.size();
    const qsizetype at = panels.indexOf(m_managers.notchState->activePanel());
    // From a panel the tab bar does not offer, the first step lands on an end.
    const qsizetype from = at >= 0 ? at : (step > 0 ? count - 1 : 0);
    selectTab(panels.at(((from + step) % count + count) % count));
}

bool ExpandedPanelView::holdsKeyboard() const {
    QWidget* focus = QApplication::focusWidget();
    return focus == this || isAncestorOf(focus);
}

// Only a bare Esc is handled here; other keys, and Esc with modifiers, go on to QWidget. Esc is
// accepted in both of its cases, so it never travels past the panel.
void ExpandedPanelView::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A field holding typed text ends its edit first; the text stays.
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (field && isAncestorOf(field) && !field->text().isEmpty()) {
        // Taking the keyboard to the view ends the field's edit without touching its text; an
        // empty field or any other widget collapses the notch instead.
        setFocus(Qt::OtherFocusReason);
        return;
    }
    m_managers.notchState->setExpandedState(NotchExpandedState::collapsed);
}

void ExpandedPanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The panel holds the keyboard, unringed, until Tab or a page's field
    // takes it: Esc and the panel keys work from the start.
    if (!holdsKeyboard())
        setFocus(Qt::OtherFocusReason);
}

void ExpandedPanelView::advanceAnimations(double seconds) {
    m_slide.advance(seconds);
}

void ExpandedPanelView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu opens at the pointer's screen position; accepting the event keeps parents from
    // showing another menu.
    NotchMenu::popup(this, event->globalPos(), m_openSettings, m_statusMenu);
    event->accept();
}

void ExpandedPanelView::rebuildTabs() {
    // The keyboard moves to the view before the tab holding it is deleted, so it stays inside the
    // panel.
    if (anyHoldsKeyboard(m_tabs))
        setFocus(Qt::OtherFocusReason);
    qDeleteAll(m_tabs);
    m_tabs.clear();
    for (ActivePanel panel : tabPanels()) {
        auto* tab = new TabButton(panel, m_managers.themeManager, m_tabBar);
        connect(tab, &QAbstractButton::clicked, this, [this, panel] { selectTab(panel); });
        m_tabLayout->addWidget(tab, 1, Qt::AlignVCenter);
        // Shown explicitly because the tab bar may already be visible when tabs are added.
        tab->show();
        m_tabs.append(tab);
    }
    updateTabs();
    // Both layouts are activated so the new tabs have their geometry at once rather than on a
    // later pass.
    m_tabLayout->activate();
    if (layout())
        layout()->activate();
}

// Only tabs whose state really changes are set and announced as a selection change, but every tab
// repaints, which is how an accent colour change reaches the checked tab.
void ExpandedPanelView::updateTabs() {
    const ActivePanel active = m_managers.notchState->activePanel();
    const QString activeName = QStringLiteral("tab.") + ActivePanels::rawValue(active);
    for (QAbstractButton* tab : m_tabs) {
        const bool active = tab->objectName() == activeName;
        if (active != tab->isChecked()) {
            tab->setChecked(active);
            QAccessible::State selection;
            selection.selected = true;
            Accessibility::stateChanged(tab, selection);
        }
        tab->update();
    }
}

// The panel area inset by panelPadding on every side, e.g. a 400 by 300 area gives a 376 by 276
// rectangle at (12, 12).
QRect ExpandedPanelView::pageRect() const {
    const int padding = points(panelPadding);
    return m_panelArea->rect().adjusted(padding, padding, -padding, -padding);
}

void ExpandedPanelView::showPanel(ActivePanel panel) {
    // The keyboard on the tab bar moves to the panel's tab with it.
    const bool tabHadKeyboard = anyHoldsKeyboard(m_tabs);
    updateTabs();
    if (QAbstractButton* tab = tabButton(panel); tab && tabHadKeyboard)
        tab->setFocus(Qt::OtherFocusReason);
    // Deleting this page at once keeps at most two pages in the area: the one entering and the one
    // leaving.
    if (m_leavingPage) {
        // A switch still running: the page it was taking away goes at once.
        m_leavingPage->hide();
        m_leavingPage->deleteLater();
        m_leavingPage = nullptr;
    }
    QWidget* old = m_currentPage;
    // The keyboard does not stay on a page that leaves.
    if (old && old->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    // makePage may give nullptr for a panel routed to nothing; the area is the page's parent, so
    // layoutPages places it.
    QWidget* page = m_routes.makePage(panel, m_managers, m_panelArea);
    m_currentPage = page;
    if (page)
        page->show();

    const QRect rest = pageRect();
    // Hidden view, or nothing on either side: no animation, the old page goes and the new one is
    // placed at rest.
    if (!isVisible() || (!old && !page)) {
        // Deleted later: the switch may come from inside the old page.
        if (old) {
            old->hide();
            old->deleteLater();
        }
        m_slide.setImmediately(1.0);
        layoutPages();
        return;
    }

    const double width = rest.width();
    const double height = rest.height();
    switch (m_managers.notchState->panelTransitionEdge()) {
    case Edge::leading:
        // Offsets are one page size, e.g. with a 376-wide page a leading edge starts the new page
        // at x -376 from its place.
        m_enterFrom = QPointF(-width, 0);
        break;
    case Edge::trailing:
        m_enterFrom = QPointF(width, 0);
        break;
    case Edge::top:
        m_enterFrom = QPointF(0, -height);
        break;
    case Edge::bottom:
        m_enterFrom = QPointF(0, height);
        break;
    }
    // The old page leaves towards the opposite horizontal edge.
    const bool enteringFromTrailing =
        m_managers.notchState->panelTransitionEdge() == Edge::trailing;
    m_leaveTo = QPointF(enteringFromTrailing ? -width : width, 0);
    m_leavingPage = old;
    if (old) {
        // The leaving page ignores the mouse, so clicks during the slide reach only the new page.
        old->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        // The start is where the old page sits now, so a page that was itself still sliding in
        // leaves from there, not from its place at rest; the same holds for its opacity.
        m_leaveFrom = QPointF(old->pos() - rest.topLeft());
        m_leaveFromOpacity = pageOpacity(old);
    }
    // Reset to 0 and laid out before animating, so the first frame already shows the new page at
    // its start.
    m_slide.setImmediately(0.0);
    layoutPages();
    m_slide.animateTo(1.0, NotchAnimator::panelSwitch());
}

// At progress 0.25 with enterFrom (-376, 0), the new page is at (-282, 0) with opacity 0.25, and a
// page leaving from (0, 0) towards (376, 0) is at (94, 0) with 0.75 of its starting opacity.
// Offsets are rounded to whole pixels by toPoint.
void ExpandedPanelView::layoutPages() {
    const QRect rest = pageRect();
    const double progress = m_slide.scalar();
    const bool switching = m_slide.isAnimating() || progress < 1;
    if (m_currentPage) {
        const QPointF offset = switching ? m_enterFrom * (1 - progress) : QPointF();
        m_currentPage->setGeometry(rest.translated(offset.toPoint()));
        setPageOpacity(m_currentPage, switching ? progress : 1.0);
    }
    if (m_leavingPage) {
        const QPointF offset = m_leaveFrom + (m_leaveTo - m_leaveFrom) * progress;
        m_leavingPage->setGeometry(rest.translated(offset.toPoint()));
        setPageOpacity(m_leavingPage, m_leaveFromOpacity * (1 - progress));
    }
}

// The leaving page is hidden at once and deleted later; the last layout places the current page
// from the spring's final value.
void ExpandedPanelView::finishSwitch() {
    if (m_leavingPage) {
        m_leavingPage->hide();
        m_leavingPage->deleteLater();
        m_leavingPage = nullptr;
    }
    layoutPages();
}
