/*
 * Gives the shared glance an 11-pixel symbol and 11-pixel text in medium white, and lays both
 * labels side by side in a vertically centred indicator row.
 */
#include "features/weather/WeatherHoverIndicator.h"

#include "ui/IndicatorRow.h"

#include <QLabel>

WeatherHoverIndicator::WeatherHoverIndicator(WeatherManager* manager, QWidget* parent)
    : WeatherGlance(manager, {pointSize, pointSize, QFont::Medium, Qt::white}, parent) {
    setObjectName(QStringLiteral("weatherHoverIndicator"));
    QHBoxLayout* row = indicatorRow(this, spacing);
    row->addWidget(symbolLabel(), 0, Qt::AlignVCenter);
    row->addWidget(temperatureLabel(), 0, Qt::AlignVCenter);
}
