#pragma once

#include "features/weather/WeatherGlance.h"

// The compact weather: the condition symbol and the rounded temperature in
// the caption font, both in the notch accent colour, centred.
class WeatherCollapsedView final : public WeatherGlance {
    Q_OBJECT
public:
    static constexpr int captionPixelSize = 10;
    static constexpr int spacing = 4;

    explicit WeatherCollapsedView(WeatherManager* manager, QWidget* parent = nullptr);
};
