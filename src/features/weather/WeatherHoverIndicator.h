#pragma once

#include <QWidget>

class QLabel;
class WeatherManager;

// The weather widget of the hover bar: the condition symbol and the rounded
// temperature ("73°"), 11 points, white, at their full width. Follows the
// manager's record.
//
// Child names: "weatherSymbol", "weatherTemperature".
class WeatherHoverIndicator final : public QWidget {
    Q_OBJECT
public:
    static constexpr int pointSize = 11;
    static constexpr int spacing = 3;

    explicit WeatherHoverIndicator(WeatherManager* manager, QWidget* parent = nullptr);

    QString temperatureText() const;
    QString symbolName() const { return m_symbolName; }

private:
    void refresh();

    WeatherManager* m_manager;
    QLabel* m_symbol;
    QLabel* m_temperature;
    QString m_symbolName;
};
