/*
 * Builds the hover-bar row of a symbol label and a text label and keeps both in step with the
 * manager. Every infoUpdated signal runs refresh, which redraws the symbol pixmap only when its
 * name or colour changed, resets the text's font and content, and updates the accessible name. The
 * constructor calls refresh once so the first look shows the manager's current values, then hands
 * the widget to ShownWatch with the manager's watchers.
 */
#include "features/battery/BatteryHoverIndicator.h"

#include "features/battery/BatteryManager.h"
#include "support/LocaleText.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/IndicatorRow.h"
#include "ui/Labels.h"
#include "ui/ShownWatch.h"

#include <QHBoxLayout>
#include <QLabel>

BatteryHoverIndicator::BatteryHoverIndicator(BatteryManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager) {
    setObjectName(QStringLiteral("batteryHoverIndicator"));
    auto* row = indicatorRow(this, spacing);

    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("batterySymbol"));
    // A square of pointSize (11) pixels, the same size as the pixmap, so the symbol is not scaled.
    m_symbol->setFixedSize(pointSize, pointSize);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    // Its font follows the power source in refresh().
    m_text = Labels::text(QStringLiteral("batteryText"), font(), Qt::white, this);
    row->addWidget(m_text, 0, Qt::AlignVCenter);

    connect(m_manager, &BatteryManager::infoUpdated, this, &BatteryHoverIndicator::refresh);
    refresh();
    ShownWatch::attach(this, m_manager->watchers());
}

QString BatteryHoverIndicator::text() const {
    return m_text->text();
}

void BatteryHoverIndicator::refresh() {
    const QString symbol = m_manager->batteryIcon();
    const QColor color = m_manager->batteryColor();
    // Redrawing only when the name or colour changed avoids building a new pixmap on every poll.
    if (symbol != m_symbolName || color != m_symbolColor) {
        m_symbolName = symbol;
        m_symbolColor = color;
        // Rendered at the widget's device pixel ratio so the symbol stays sharp on high-density
        // screens.
        m_symbol->setPixmap(
            Symbols::pixmap(symbol, QSize(pointSize, pointSize), color, devicePixelRatioF()));
    }
    m_symbol->setAccessibleName(m_manager->statusString());

    // The level in the monospaced design; "AC" in the regular one.
    const bool battery = m_manager->hasBattery();
    m_text->setFont(battery ? Fonts::monoFont(pointSize, QFont::Medium)
                            : Fonts::systemFont(pointSize, QFont::Medium));
    // The level with 0 decimals, e.g. 57 gives "57%".
    m_text->setText(battery ? LocaleText::percent(m_manager->batteryLevel(), 0)
                            : QStringLiteral("AC"));
    // Read as the level and what the symbol and its colour say.
    const QString name =
        battery ? QStringLiteral("Battery: %1, %2").arg(m_text->text(), m_manager->statusString())
                : QStringLiteral("Power: AC");
    // Set only on a change, so a poll that changes nothing leaves the accessible name untouched.
    if (name != Accessibility::nameOf(this))
        Accessibility::setName(this, name);
    // The text's width changes with its content and font, so the widget resizes to fit.
    adjustSize();
}
