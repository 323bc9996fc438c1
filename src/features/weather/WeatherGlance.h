#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;
class WeatherManager;

// The condition symbol and the rounded temperature ("73°") of the manager's
// record, side by side, following it ("--°" beside a plain weather symbol
// while the record holds no reading). The compact weather and the hover bar's
// weather widget show it, each in its own size and colour.
//
// Child names: "weatherSymbol", "weatherTemperature".
class WeatherGlance : public QWidget {
    Q_OBJECT
public:
    QString temperatureText() const;
    QString symbolName() const { return m_symbolName; }

protected:
    struct Look {
        int symbolSide;
        int textPixelSize;
        QFont::Weight weight;
        QColor colour;
    };

    // Makes the two labels; the caller lays them out.
    WeatherGlance(WeatherManager* manager, const Look& look, QWidget* parent);

    QLabel* symbolLabel() const { return m_symbol; }
    QLabel* temperatureLabel() const { return m_temperature; }

private:
    void refresh();

    WeatherManager* m_manager;
    Look m_look;
    QLabel* m_symbol;
    QLabel* m_temperature;
    QString m_symbolName;
};
