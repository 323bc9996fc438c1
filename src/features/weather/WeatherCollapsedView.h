#pragma once

#include <QWidget>

class QLabel;
class WeatherManager;

// The compact weather: the condition symbol and the rounded temperature in
// the caption font, both in the notch accent colour.
//
// Child names: "weatherSymbol", "weatherTemperature".
class WeatherCollapsedView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int captionPixelSize = 10;
    static constexpr int spacing = 4;

    explicit WeatherCollapsedView(WeatherManager* manager, QWidget* parent = nullptr);

    QString temperatureText() const;
    QString symbolName() const { return m_symbolName; }

private:
    void refresh();

    WeatherManager* m_manager;
    QLabel* m_symbol;
    QLabel* m_temperature;
    QString m_symbolName;
};
