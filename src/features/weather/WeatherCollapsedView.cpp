/*
 * Places the glance's symbol and temperature labels in one row, with equal stretches on both sides
 * to centre them. The glance is given the caption size plus two, the caption size, normal weight
 * and the accent colour.
 */
#include "features/weather/WeatherCollapsedView.h"

#include "extensions/NotchColors.h"

#include <QHBoxLayout>
#include <QLabel>

WeatherCollapsedView::WeatherCollapsedView(WeatherManager* manager, QWidget* parent)
    : WeatherGlance(manager,
                    {captionPixelSize + 2, captionPixelSize, QFont::Normal, NotchColors::accent()},
                    parent) {
    setObjectName(QStringLiteral("weatherCollapsedView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addStretch(1);
    row->addWidget(symbolLabel(), 0, Qt::AlignVCenter);
    row->addWidget(temperatureLabel(), 0, Qt::AlignVCenter);
    row->addStretch(1);
}
