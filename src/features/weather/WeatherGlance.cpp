/*
 * Shows the manager's current record as a condition symbol beside a temperature text, and redraws
 * both on every weatherChanged. Without a reading it shows a generic symbol and "--°". Subclasses
 * supply the look and lay out the two labels.
 */
#include "features/weather/WeatherGlance.h"

#include "features/weather/WeatherManager.h"
#include "support/Symbols.h"
#include "ui/Fonts.h"
#include "ui/Labels.h"
#include "ui/ShownWatch.h"

#include <QLabel>

WeatherGlance::WeatherGlance(WeatherManager* manager, const Look& look, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_look(look), m_symbol(new QLabel(this)),
      m_temperature(Labels::text(QStringLiteral("weatherTemperature"),
                                 Fonts::systemFont(look.textPixelSize, look.weight), look.colour,
                                 this)) {
    m_symbol->setObjectName(QStringLiteral("weatherSymbol"));
    m_symbol->setFixedSize(look.symbolSide, look.symbolSide);
    connect(m_manager, &WeatherManager::weatherChanged, this, &WeatherGlance::refresh);
    // Refreshing once here shows the record already held before any signal comes. ShownWatch then
    // counts the glance among the manager's watchers while it is on screen.
    refresh();
    ShownWatch::attach(this, m_manager->watchers());
}

QString WeatherGlance::temperatureText() const {
    return m_temperature->text();
}

void WeatherGlance::refresh() {
    const WeatherData& weather = m_manager->weather();
    // Without a reading of the place, no numbers and no condition.
    const QString symbol =
        weather.hasReading ? weather.conditionIcon() : QStringLiteral("cloud.sun");
    // The pixmap is re-rendered only when the symbol name changes, at the side, colour and device
    // pixel ratio that the look fixes.
    if (symbol != m_symbolName) {
        m_symbolName = symbol;
        const int side = m_look.symbolSide;
        m_symbol->setPixmap(
            Symbols::pixmap(symbol, QSize(side, side), m_look.colour, devicePixelRatioF()));
    }
    const QString temperature =
        weather.hasReading ? weather.temperatureString() : QStringLiteral("--°");
    m_temperature->setText(temperature);
    setAccessibleName(
        weather.hasReading
            ? QStringLiteral("Weather: %1, %2").arg(temperature, weather.conditionDescription())
            : QStringLiteral("Weather: no reading"));
}
