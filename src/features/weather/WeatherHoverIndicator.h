#pragma once

#include "features/weather/WeatherGlance.h"

// The weather widget of the hover bar: the condition symbol and the rounded
// temperature, 11 points, white, at their full width.
class WeatherHoverIndicator final : public WeatherGlance {
    Q_OBJECT
public:
    static constexpr int pointSize = 11;
    static constexpr int spacing = 3;

    explicit WeatherHoverIndicator(WeatherManager* manager, QWidget* parent = nullptr);
};
