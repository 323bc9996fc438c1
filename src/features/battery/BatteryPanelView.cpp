/*
 * Lays out two alternative contents in one vertical stack, the battery rows and the AC card, and
 * refresh shows exactly one of them. Each infoUpdated from the manager runs refresh, which copies
 * the manager's texts, symbol, colour and level into the labels and the level bar. The constructor
 * refreshes once and then steps the bar's animation so the panel opens at the level. The context
 * menu is built anew each time, closing any menu still open, and its entries call BatteryActions
 * with the actions pointer captured when the menu was built.
 */
#include "features/battery/BatteryPanelView.h"

#include "extensions/NotchColors.h"
#include "features/battery/BatteryActions.h"
#include "features/battery/BatteryManager.h"
#include "support/LocaleText.h"
#include "support/SafeNumber.h"
#include "support/Symbols.h"
#include "ui/AnimatedSlider.h"
#include "ui/Fonts.h"
#include "ui/KeyboardFocus.h"
#include "ui/Labels.h"
#include "ui/ShownWatch.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

using Fonts::systemFont;

// A fixed square of symbolSize (28), the size showSymbol renders at, so the pixmap is not scaled.
QLabel* symbolLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(BatteryPanelView::symbolSize, BatteryPanelView::symbolSize);
    return label;
}

void showSymbol(QLabel* label, const QString& symbol, const QColor& colour) {
    const int size = BatteryPanelView::symbolSize;
    // Rendered at the label's device pixel ratio to stay sharp on high-density screens.
    label->setPixmap(
        Symbols::pixmap(symbol, QSize(size, size), colour, label->devicePixelRatioF()));
}

} // namespace

BatteryPanelView::BatteryPanelView(BatteryManager* manager, SystemActions* actions, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_actions(actions) {
    setObjectName(QStringLiteral("batteryPanel"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // This stretch and the one at the end centre whichever content is visible.
    stack->addStretch(1);

    // With a battery: the status row over the level bar.
    m_battery = new QWidget(this);
    m_battery->setObjectName(QStringLiteral("batteryContent"));
    auto* rows = new QVBoxLayout(m_battery);
    rows->setContentsMargins(0, 0, 0, 0);
    // Puts 12 pixels between the status row and the level bar.
    rows->setSpacing(spacing);
    auto* status = new QHBoxLayout;
    m_symbol = symbolLabel(QStringLiteral("batterySymbol"), m_battery);
    status->addWidget(m_symbol, 0, Qt::AlignVCenter);
    // The two columns hang from the row's top, each line as tall as its
    // font; the time is lowered by the difference of the two ascents, so it
    // stands on the level's baseline.
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    m_level = Labels::text(QStringLiteral("level"), systemFont(levelSize, QFont::Bold), Qt::white,
                           m_battery);
    m_level->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status = Labels::text(QStringLiteral("status"), systemFont(statusSize),
                            NotchColors::secondary(), m_battery);
    left->addWidget(m_level);
    left->addWidget(m_status);
    left->addStretch(1);
    status->addLayout(left);
    status->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    m_time = Labels::text(QStringLiteral("timeRemaining"), systemFont(timeSize, QFont::Medium),
                          Qt::white, m_battery);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Say the level's ascent is 21 and the time's is 12.5: the time gets a top margin of 8.5,
    // rounded. A time font taller than the level's would give a negative difference, which the max
    // turns into 0.
    const double lowered =
        QFontMetricsF(m_level->font()).ascent() - QFontMetricsF(m_time->font()).ascent();
    m_time->setContentsMargins(0, std::max(0, SafeNumber::roundToInt(lowered, 0)), 0, 0);
    QLabel* remaining = Labels::text(QStringLiteral("remaining"), systemFont(remainingSize),
                                     NotchColors::tertiary(), m_battery);
    remaining->setText(QStringLiteral("remaining"));
    remaining->setAlignment(Qt::AlignRight | Qt::AlignTop);
    right->addWidget(m_time);
    right->addWidget(remaining);
    right->addStretch(1);
    status->addLayout(right);
    rows->addLayout(status);
    m_bar = new AnimatedSlider(m_battery);
    m_bar->setObjectName(QStringLiteral("levelBar"));
    m_bar->setAccessibleName(QStringLiteral("Battery level"));
    // Range 0 to 1, matching the level divided by 100 in refresh.
    m_bar->setRange(0, 1);
    m_bar->setTrackHeight(barHeight);
    // No thumb, since the bar only displays the level.
    m_bar->setShowThumb(false);
    // valueEdited stays unconnected: the bar only shows the level.
    rows->addWidget(m_bar);
    stack->addWidget(m_battery);

    // Without a battery: the plug card.
    m_ac = new QWidget(this);
    m_ac->setObjectName(QStringLiteral("acContent"));
    auto* card = new QHBoxLayout(m_ac);
    card->setContentsMargins(0, 0, 0, 0);
    QLabel* plug = symbolLabel(QStringLiteral("plugSymbol"), m_ac);
    plug->setAccessibleName(QStringLiteral("AC Power"));
    // The card's symbol and texts never change, so they are set once here and refresh leaves them
    // alone.
    showSymbol(plug, QStringLiteral("powerplug.fill"), NotchColors::systemGreen());
    card->addWidget(plug, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* ac = Labels::text(QStringLiteral("acTitle"), systemFont(levelSize, QFont::Bold),
                              Qt::white, m_ac);
    ac->setText(QStringLiteral("AC Power"));
    QLabel* desktop = Labels::text(QStringLiteral("acSubtitle"), systemFont(statusSize),
                                   NotchColors::secondary(), m_ac);
    desktop->setText(QStringLiteral("Desktop — no battery"));
    texts->addWidget(ac);
    texts->addWidget(desktop);
    card->addLayout(texts);
    card->addStretch(1);
    stack->addWidget(m_ac);
    stack->addStretch(1);

    connect(m_manager, &BatteryManager::infoUpdated, this, &BatteryPanelView::refresh);
    // The panel's menu (Lock Screen, ...) is its only control.
    KeyboardFocus::opensMenu(this);
    setAccessibleName(QStringLiteral("Battery"));
    // Fills everything before the bar is stepped, so the bar's target is already the current
    // level.
    refresh();
    // The bar starts at the level, without springing to it.
    m_bar->advanceAnimations(10);
    ShownWatch::attach(this, m_manager->watchers());
}

void BatteryPanelView::refresh() {
    const bool battery = m_manager->hasBattery();
    m_battery->setVisible(battery);
    m_ac->setVisible(!battery);
    // Without a battery the hidden battery labels keep their last texts.
    if (!battery)
        return;

    const QString symbol = m_manager->batteryIcon();
    const QColor colour = m_manager->batteryColor();
    // The pixmap is redrawn only when the symbol or colour changed.
    if (symbol != m_symbolName || colour != m_symbolColor) {
        m_symbolName = symbol;
        m_symbolColor = colour;
        showSymbol(m_symbol, symbol, colour);
    }
    m_symbol->setAccessibleName(m_manager->statusString());
    m_level->setText(LocaleText::percent(m_manager->batteryLevel(), 0));
    m_status->setText(m_manager->statusString());
    m_time->setText(m_manager->timeRemainingString());
    // The bar takes the symbol's colour, e.g. red at 15 % while discharging.
    m_bar->setTintColor(colour);
    // Dividing by 100.0 keeps the fraction, e.g. 57 becomes 0.57, where integer division would
    // give 0.
    m_bar->setValue(m_manager->batteryLevel() / 100.0);
    m_bar->setAccessibleDescription(m_level->text());
}

void BatteryPanelView::advanceAnimations(double seconds) {
    m_bar->advanceAnimations(seconds);
}

void BatteryPanelView::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted so the event does not go on to the parent widget.
    event->accept();
    if (m_menu)
        m_menu->close();
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    // Copied into each lambda so the entries do not capture the panel; with this as the context
    // object, Qt does not call them once the panel is gone.
    SystemActions* actions = m_actions;
    m_menu->addAction(QStringLiteral("Lock Screen"), this,
                      [actions] { BatteryActions::lockScreen(actions); });
    m_menu->addAction(QStringLiteral("Power Settings..."), this,
                      [actions] { BatteryActions::openEnergySettings(actions); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Sleep Display"), this,
                      [actions] { BatteryActions::sleepDisplay(actions); });
    // popup returns at once, unlike exec, so the menu stays open while the event loop runs.
    m_menu->popup(event->globalPos());
}
